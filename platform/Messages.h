#pragma once

#include <QEvent>

#include <cstdint>

class QObject;

inline constexpr uint32_t WM_USER = 0x0400;

// A window message, queued for a window and handled on the user-interface thread.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(const TMessage& message)
        : QEvent(Type())
        , message_(message) {}
    static QEvent::Type Type();
    TMessage& Message() { return message_; }

private:
    TMessage message_;
};

// Queues a message for `window` from any thread; messages arrive in the order they were posted.
// False when there is no window.
bool PostMessage(QObject* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
