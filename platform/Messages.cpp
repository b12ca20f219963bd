#include "Messages.h"

#include "SanitizerHandOver.h"

#include <QCoreApplication>
#include <QTimer>

#include <cassert>

namespace {
// How often a pass looks at the clock and for a poster that waits for room.
constexpr int CheckEvery = 64;
} // namespace

TMessageQueue::TMessageQueue(QObject* receiver)
    : receiver_(receiver)
    , idleWakeUp_(NewWakeUp()) {}

TMessageQueue::~TMessageQueue() {
    delete idleWakeUp_.load();
}

QEvent* TMessageQueue::NewWakeUp() {
    return new QEvent(WakeUpType());
}

QEvent::Type TMessageQueue::WakeUpType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool TMessageQueue::Post(const TMessage& message) {
    if (!ring_.Write(message))
        return false;
    // The store of the message and the load of the idle wake-up, here, and the store of the idle
    // wake-up and the load of the ring at the end of a pass, are each ordered by a sequentially
    // consistent fence: without them both sides could miss each other's store, and the message
    // would wait for the next post. With them at least one side sees the other, and the exchange
    // lets only one of them post the wake-up.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (idleWakeUp_.load(std::memory_order_relaxed))
        PostIdleWakeUp();
    return true;
}

bool TMessageQueue::WaitForRoom(uint32_t count, const std::stop_token& stop) {
    assert(count <= Capacity);
    if (ring_.HasFree(count))
        return true;
    std::unique_lock lock(roomMutex_);
    // The same pattern as the wake-up: the flag before the look at the ring here, the look at the
    // flag after the ring's change in WakePoster.
    posterWaiting_.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const bool room = room_.wait(lock, stop, [&] { return ring_.HasFree(count); });
    posterWaiting_.store(false, std::memory_order_relaxed);
    return room;
}

void TMessageQueue::WakePoster() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (posterWaiting_.load(std::memory_order_relaxed)) {
        const std::lock_guard lock(roomMutex_);
        room_.notify_all();
    }
}

TMessageQueue::TPass TMessageQueue::DeliverUntil(const THandler& handle,
                                                 std::chrono::steady_clock::time_point deadline) {
    TMessage message;
    int handled = 0;
    while (ring_.Read(message)) {
        handle(message);
        if (++handled % CheckEvery == 0) {
            WakePoster();
            if (std::chrono::steady_clock::now() >= deadline)
                return TPass::OutOfTime;
        }
    }
    WakePoster();
    return handled > 0 ? TPass::Emptied : TPass::FoundNothing;
}

void TMessageQueue::Deliver(const THandler& handle) {
    switch (DeliverUntil(handle, std::chrono::steady_clock::now() + DeliveryBudget)) {
    case TPass::OutOfTime:
        // The wake-up stays posted: the rest comes after the timers and the painting.
        QCoreApplication::postEvent(receiver_, NewWakeUp());
        return;
    case TPass::Emptied:
        // More is likely to follow; the wake-up stays posted, so the poster posts none meanwhile.
        QTimer::singleShot(FloodPause, receiver_,
                           [this] { QCoreApplication::postEvent(receiver_, NewWakeUp()); });
        return;
    case TPass::FoundNothing:
        break;
    }
    idleWakeUp_.store(NewWakeUp(), std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!ring_.IsEmpty())
        PostIdleWakeUp();
}

void TMessageQueue::DeliverAll(const THandler& handle) {
    DeliverUntil(handle, std::chrono::steady_clock::time_point::max());
}

void TMessageQueue::PostIdleWakeUp() {
    if (QEvent* wakeUp = idleWakeUp_.exchange(nullptr, std::memory_order_acquire)) {
        const TUnseenByThreadSanitizer handOver; // the poster may be another thread
        QCoreApplication::postEvent(receiver_, wakeUp);
    }
}
