#pragma once

#include "IdleWakeUp.h"
#include "SpscRing.h"

#include <QEvent>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>

class QObject;

inline constexpr uint32_t WM_USER = 0x0400;

// A window message, queued for a window and handled on the user-interface thread.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// The messages posted to one window by one posting thread at a time, handled in order on the
// user-interface thread. Posting never blocks: a full queue refuses the message, and a poster that
// must not lose one waits for room first. The window is woken once per empty-to-waiting change;
// it then handles what waits for a few milliseconds at a time, so that a flood of messages leaves
// room for timers and painting.
class TMessageQueue {
public:
    static constexpr uint32_t Capacity = 16384;
    static constexpr std::chrono::milliseconds DeliveryBudget{4};
    // After a pass that emptied a queue holding fewer than half its capacity, the next one comes
    // this much later: a flood is then handled in batches while the poster posts no wake-up and
    // the user-interface thread rests. A pass that found more comes back at once, since the poster
    // would fill the queue during the pause.
    static constexpr std::chrono::milliseconds FloodPause{1};
    using THandler = std::function<void(TMessage&)>;

    explicit TMessageQueue(QObject* receiver);
    ~TMessageQueue();
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    // The posting thread. False when the queue is full.
    bool Post(const TMessage& message);
    // The posting thread: blocks until `count` messages fit (true) or a stop is requested (false).
    bool WaitForRoom(uint32_t count, const std::stop_token& stop);
    // Any thread: true while the poster is blocked in WaitForRoom.
    bool PosterWaitsForRoom();
    // The user-interface thread, on the wake-up event: hands waiting messages to `handle` in order.
    void Deliver(const THandler& handle);
    // The user-interface thread: hands every waiting message to `handle`, with no time limit.
    void DeliverAll(const THandler& handle);

    static QEvent::Type WakeUpType();

private:
    struct TPass {
        uint32_t Handled = 0;
        bool OutOfTime = false;
    };
    TPass DeliverUntil(const THandler& handle, std::chrono::steady_clock::time_point deadline);
    void WakePoster();
    // Whichever thread takes the idle wake-up posts it; null: nothing to post.
    void PostWakeUp(QEvent* wakeUp);
    // Wake-up events are made on the user-interface thread alone, so that no other thread's
    // memory reaches it through Qt's event queue, a hand-over that sanitizers cannot see.
    static QEvent* NewWakeUp();

    QObject* receiver_;
    TSpscRing<TMessage, Capacity> ring_;
    // Parked while the window is idle: the first post after that posts it. None while a wake-up
    // is posted or a pass is due.
    TIdleWakeUp<QEvent> idleWakeUp_;
    std::atomic<bool> posterWaiting_{false};
    std::mutex roomMutex_;
    std::condition_variable room_;
};
