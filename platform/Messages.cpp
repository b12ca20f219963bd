#include "Messages.h"

#include "SanitizerHandOver.h"

#include <QCoreApplication>
#include <QTimer>

#include <cassert>

namespace {
// How often a pass looks at the clock.
constexpr uint32_t ClockEvery = 64;
// How often a pass wakes a poster that waits for room: once a good part of the ring is free, not
// for every few slots, since each wake-up costs the poster a trip through the scheduler.
constexpr uint32_t WakePosterEvery = TMessageQueue::Capacity / 4;
// How often a poster waiting for room looks for a stop. It looks rather than being woken by a stop
// callback: with libstdc++ 12 on Windows, ending a stop callback while its stop runs can miss the
// wake-up and hang the poster for ever.
constexpr auto StopLookEvery = std::chrono::milliseconds(1);
} // namespace

TMessageQueue::TMessageQueue(QObject* receiver)
    : receiver_(receiver)
    , idleWakeUp_(NewWakeUp()) {}

TMessageQueue::~TMessageQueue() {
    delete idleWakeUp_.Take();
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
    PostWakeUp(idleWakeUp_.TakeAfterWrite());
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
    bool room = ring_.HasFree(count);
    while (!room && !stop.stop_requested())
        room = room_.wait_for(lock, StopLookEvery, [&] { return ring_.HasFree(count); });
    posterWaiting_.store(false, std::memory_order_relaxed);
    return room;
}

bool TMessageQueue::PosterWaitsForRoom() {
    // The poster sets the flag and clears it under the lock, which it gives up only to sleep.
    const std::lock_guard lock(roomMutex_);
    return posterWaiting_.load(std::memory_order_relaxed);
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
    TPass pass;
    TMessage message;
    while (ring_.Read(message)) {
        handle(message);
        ++pass.Handled;
        if (pass.Handled % WakePosterEvery == 0)
            WakePoster();
        if (pass.Handled % ClockEvery == 0 && std::chrono::steady_clock::now() >= deadline) {
            pass.OutOfTime = true;
            break;
        }
    }
    WakePoster();
    return pass;
}

void TMessageQueue::Deliver(const THandler& handle) {
    const TPass pass = DeliverUntil(handle, std::chrono::steady_clock::now() + DeliveryBudget);
    if (pass.OutOfTime || pass.Handled >= Capacity / 2) {
        // The wake-up stays posted: the rest comes after the timers and the painting.
        QCoreApplication::postEvent(receiver_, NewWakeUp());
    } else if (pass.Handled > 0) {
        // More is likely to follow; the wake-up stays posted, so the poster posts none meanwhile.
        QTimer::singleShot(FloodPause, receiver_,
                           [this] { QCoreApplication::postEvent(receiver_, NewWakeUp()); });
    } else {
        PostWakeUp(idleWakeUp_.Park(NewWakeUp(), [this] { return ring_.IsEmpty(); }));
    }
}

void TMessageQueue::DeliverAll(const THandler& handle) {
    DeliverUntil(handle, std::chrono::steady_clock::time_point::max());
}

void TMessageQueue::PostWakeUp(QEvent* wakeUp) {
    if (wakeUp) {
        const TUnseenByThreadSanitizer handOver; // the poster may be another thread
        QCoreApplication::postEvent(receiver_, wakeUp);
    }
}
