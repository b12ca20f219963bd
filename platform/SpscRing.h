#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

// A ring of Capacity slots between one writing and one reading thread. Write and Read simply fail
// when the ring is full or empty; waiting belongs to whoever uses it. Each index is stored only by
// the side that owns it (release) and loaded by the other (acquire); each side keeps its last view
// of the other's index, so that it reads the other side's cache line only when that view says no.
template <class T, uint32_t Capacity> class TSpscRing {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "values are copied in and out as bytes");

public:
    TSpscRing()
        : slots_(std::make_unique_for_overwrite<TSlot[]>(Capacity)) {}
    TSpscRing(const TSpscRing&) = delete;
    TSpscRing& operator=(const TSpscRing&) = delete;

    // The writing thread.
    bool Write(const T& value) {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        if (!HasFree(1))
            return false;
        std::memcpy(slots_[tail % Capacity].bytes, &value, sizeof(T));
        tail_.store(tail + 1, std::memory_order_release);
        ClaimAhead(tail + 1);
        return true;
    }
    // The writing thread: at least `count` slots are free.
    bool HasFree(uint32_t count) {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        if (tail + count - writerHead_ <= Capacity)
            return true;
        writerHead_ = head_.load(std::memory_order_acquire);
        return tail + count - writerHead_ <= Capacity;
    }

    // The reading thread.
    bool Read(T& value) {
        const uint64_t head = head_.load(std::memory_order_relaxed);
        if (head == readerTail_) {
            readerTail_ = tail_.load(std::memory_order_acquire);
            if (head == readerTail_)
                return false;
        }
        std::memcpy(&value, slots_[head % Capacity].bytes, sizeof(T));
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Either thread; a snapshot that may be stale by the time it is used.
    bool IsEmpty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    // The reader last held the slots ahead of the writer. Asking for them early lets the writer's
    // stores complete at once, so that a fence after a write does not wait for another core.
    void ClaimAhead(uint64_t position) {
        constexpr uint64_t Ahead = 16;
        [[maybe_unused]] TSlot* slot = &slots_[(position + Ahead) % Capacity];
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __asm__ volatile("prefetchw %0" ::"m"(*slot)); // a no-op on processors without it
#elif defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(slot, 1);
#endif
    }

    static constexpr size_t Line = 64; // keeps each side's indices off the other's cache line

    // Raw room for a value: the slots are left untouched until first written, so a ring that
    // carries few values keeps few pages.
    struct TSlot {
        alignas(T) std::byte bytes[sizeof(T)];
    };
    const std::unique_ptr<TSlot[]> slots_;
    alignas(Line) std::atomic<uint64_t> head_{0};
    uint64_t readerTail_ = 0; // the reader's view of tail_
    alignas(Line) std::atomic<uint64_t> tail_{0};
    uint64_t writerHead_ = 0; // the writer's view of head_
};
