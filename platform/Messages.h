#pragma once

#include <QEvent>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

inline constexpr uint32_t WM_USER = 0x0400;

// A window message, queued for a window and handled on the user-interface thread.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// The messages posted to one window, handled in order on the user-interface thread. Posting wakes
// the window once per empty-to-waiting change, never for every message; the window handles what
// waits for a few milliseconds at a time, so that a flood of messages leaves room for timers and
// painting. A poster can wait while Limit messages are waiting, which bounds a flood's memory.
class TMessageQueue {
public:
    static constexpr uint64_t Limit = 4096;
    static constexpr std::chrono::milliseconds DeliveryBudget{4};
    // After a pass that emptied the queue, the next one comes this much later: a flood is then
    // handled in batches while the poster posts no wake-up and the user-interface thread rests.
    static constexpr std::chrono::milliseconds FloodPause{1};

    explicit TMessageQueue(QObject* receiver);
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    // Any thread. Blocks only while twice Limit messages wait, which a poster that waits for room
    // never meets.
    void Post(const TMessage& message);
    // Blocks while Limit messages are waiting; false when `stop` was set first. Any thread.
    bool WaitForRoom(const std::atomic<bool>& stop);
    // The user-interface thread, on the wake-up event: hands waiting messages to `handle` in order.
    void Deliver(const std::function<void(TMessage&)>& handle);

    static QEvent::Type WakeUpType();

private:
    static constexpr uint64_t Capacity = 2 * Limit;

    uint64_t Waiting() const { return tail_.load(std::memory_order_acquire) - head_.load(); }
    // Fewer than `limit` messages waiting, as a poster sees it: from the head it last read, read
    // afresh only when that one says no, so that a flood does not read the window's every step.
    bool HasRoom(uint64_t limit);
    void PostWakeUp();

    QObject* receiver_;
    // A ring of messages: posters add at the tail (one at a time), the window takes from the head.
    std::unique_ptr<TMessage[]> ring_;
    std::atomic<uint64_t> head_{0};
    std::atomic<uint64_t> tail_{0};
    std::atomic<uint64_t> knownHead_{0}; // never ahead of head_
    std::mutex posters_;
    std::mutex roomMutex_;
    std::condition_variable room_;
    std::atomic<bool> wakeUpPosted_{false};
};
