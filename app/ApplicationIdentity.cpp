/*
 * Sets the program's name and desktop entry name, and holds back the application-wide window icon
 * until the first window has painted once. A filter object owned by that window catches the
 * window's first paint event, removes itself, and queues both the icon setting and its own
 * deletion.
 */
#include "ApplicationIdentity.h"

#include "ProgramIcon.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class IconAfterFirstPaint : public QObject {
public:
    explicit IconAfterFirstPaint(QWidget* window)
        : QObject(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the painting has reached the screen, not in the middle of it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QApplication::setWindowIcon(ProgramIcon());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        // Never consumes the event, so the paint itself goes ahead unchanged.
        return false;
    }
};

} // namespace

void SetApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("zarvik-dio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvik-dio"));
}

void SetWindowIconAfterFirstPaint(QWidget* firstWindow) {
    new IconAfterFirstPaint(firstWindow); // owned by the window
}
