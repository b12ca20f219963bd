#include "Messages.h"

#include <QCoreApplication>
#include <QTimer>

TMessageQueue::TMessageQueue(QObject* receiver)
    : receiver_(receiver)
    , ring_(std::make_unique<TMessage[]>(Capacity)) {}

QEvent::Type TMessageQueue::WakeUpType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void TMessageQueue::Post(const TMessage& message) {
    {
        const std::lock_guard poster(posters_);
        std::unique_lock lock(roomMutex_, std::defer_lock);
        while (!HasRoom(Capacity)) {
            if (!lock.owns_lock())
                lock.lock();
            room_.wait_for(lock, std::chrono::milliseconds(1));
        }
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        ring_[tail % Capacity] = message;
        tail_.store(tail + 1, std::memory_order_release);
    }
    if (!wakeUpPosted_.exchange(true))
        PostWakeUp();
}

bool TMessageQueue::HasRoom(uint64_t limit) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - knownHead_.load(std::memory_order_acquire) < limit)
        return true;
    const uint64_t head = head_.load(std::memory_order_acquire);
    knownHead_.store(head, std::memory_order_release);
    return tail - head < limit;
}

bool TMessageQueue::WaitForRoom(const std::atomic<bool>& stop) {
    // A stop request does not notify: it is seen within a millisecond.
    constexpr std::chrono::milliseconds StopPoll{1};
    if (HasRoom(Limit))
        return true;
    std::unique_lock lock(roomMutex_);
    while (!HasRoom(Limit)) {
        if (stop)
            return false;
        room_.wait_for(lock, StopPoll);
    }
    return true;
}

void TMessageQueue::Deliver(const std::function<void(TMessage&)>& handle) {
    const auto deadline = std::chrono::steady_clock::now() + DeliveryBudget;
    constexpr int CheckEvery = 64;
    int handled = 0;
    uint64_t tail = tail_.load(std::memory_order_acquire);
    for (;;) {
        const uint64_t head = head_.load(std::memory_order_relaxed);
        if (head == tail)
            tail = tail_.load(std::memory_order_acquire); // the poster's line only when needed
        const uint64_t waiting = tail - head;
        if (waiting == 0)
            break;
        TMessage message = ring_[head % Capacity];
        head_.store(head + 1, std::memory_order_release);
        if (waiting == Limit || waiting == Capacity) {
            const std::lock_guard lock(roomMutex_);
            room_.notify_all();
        }
        handle(message);
        if (++handled % CheckEvery == 0 && std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (handled > 0) {
        // More is likely to follow: the wake-up stays posted, from this thread, so that a poster
        // in a flood need not post one; the next pass comes after the timers and the painting,
        // or a moment later when this one found no more.
        if (head_.load(std::memory_order_relaxed) == tail)
            QTimer::singleShot(FloodPause, receiver_, [this] { PostWakeUp(); });
        else
            PostWakeUp();
        return;
    }
    wakeUpPosted_ = false;
    if (Waiting() > 0 && !wakeUpPosted_.exchange(true))
        PostWakeUp();
}

void TMessageQueue::PostWakeUp() {
    QCoreApplication::postEvent(receiver_, new QEvent(WakeUpType()));
}
