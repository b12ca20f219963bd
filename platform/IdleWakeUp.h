#pragma once

#include <atomic>

// The wake-up of a reader that goes idle, handed over between it and the one thread that writes
// to it. The writer stores its value, then looks for a parked wake-up; the reader parks its
// wake-up, then looks for a value. Each side's store and load are ordered by a sequentially
// consistent fence, so that at least one side sees the other's store: without the fences both
// could miss each other, and the value would wait unseen until the next one. The exchange lets
// only one side take the wake-up.
template <class T> class TIdleWakeUp {
public:
    explicit TIdleWakeUp(T* wakeUp)
        : idle_(wakeUp) {}

    // Either side: the parked wake-up, now the caller's, or null when none is parked.
    T* Take() { return idle_.exchange(nullptr, std::memory_order_acquire); }
    // The writer, after it stored a value: the wake-up when the reader is idle, else null.
    T* TakeAfterWrite() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return idle_.load(std::memory_order_relaxed) ? Take() : nullptr;
    }
    // The reader, having found nothing to read: parks `wakeUp`. Returns it again when a value
    // came meanwhile (`isEmpty` false) and the writer did not take it; the caller then delivers it.
    template <class IsEmpty> T* Park(T* wakeUp, const IsEmpty& isEmpty) {
        idle_.store(wakeUp, std::memory_order_release);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return isEmpty() ? nullptr : Take();
    }

private:
    std::atomic<T*> idle_;
};
