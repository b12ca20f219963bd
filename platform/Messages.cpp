#include "Messages.h"

#include <QCoreApplication>

QEvent::Type TMessageEvent::Type() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!window)
        return false;
    QCoreApplication::postEvent(window, new TMessageEvent({msg, wParam, lParam, 0}));
    return true;
}
