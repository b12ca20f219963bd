#include "DesktopFont.h"

#include "Font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>

#include <cmath>

namespace {
constexpr char LayoutFace[] = "Liberation Sans";
} // namespace

std::optional<TMessageFont> SystemMessageFont() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !screen)
        return std::nullopt;
    const QFont font = QApplication::font("QMessageBox");
    // A desktop that names no font leaves Qt's generic "Sans Serif": take the free face with the
    // metrics the windows were laid out for, at their size, if it is there.
    constexpr int LayoutPixels = 11;
    if (font.family() == QLatin1String("Sans Serif") &&
        QFontDatabase::families().contains(QLatin1String(LayoutFace)))
        return TMessageFont{QString::fromLatin1(LayoutFace), -LayoutPixels};
    const int height =
        font.pixelSize() > 0
            ? font.pixelSize()
            : int(std::lround(font.pointSizeF() * screen->logicalDotsPerInchY() / 72));
    return TMessageFont{font.family(), -height};
}

QString DrawingFace(const QString& face) {
    // The message font's free face has the design metrics; Qt's own fallback would be one more
    // face, loaded only for the moment before a window takes its font.
    if (face != QLatin1String(DesignFace))
        return face;
    const QStringList installed = QFontDatabase::families();
    return !installed.contains(face) && installed.contains(QLatin1String(LayoutFace))
               ? QString::fromLatin1(LayoutFace)
               : face;
}
