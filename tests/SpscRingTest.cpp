// The single-writer, single-reader ring, on plain threads.

#include "SpscRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

TEST(SpscRing, FailsWhenFullOrEmptyAndKeepsTheOrderAcrossTheWrap) {
    TSpscRing<int, 4> ring;
    int value = 0;
    EXPECT_FALSE(ring.Read(value)) << "empty";
    int next = 0, expected = 0;
    for (int lap = 0; lap < 3; ++lap) {
        while (ring.Write(next))
            ++next;
        EXPECT_FALSE(ring.HasFree(1));
        ASSERT_EQ(next - expected, 4) << "full after four";
        for (int i = 0; i < 3; ++i) { // leaves one, so the next lap wraps
            ASSERT_TRUE(ring.Read(value));
            EXPECT_EQ(value, expected++);
        }
        EXPECT_TRUE(ring.HasFree(3));
        EXPECT_FALSE(ring.HasFree(4));
    }
    while (ring.Read(value))
        EXPECT_EQ(value, expected++);
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(ring.IsEmpty());
}

// Every value arrives once and in order while both sides race, the ring full and empty by turns.
TEST(SpscRing, TwoThreadsPassEveryValueInOrder) {
    constexpr uint64_t Count = 1'000'000;
    TSpscRing<uint64_t, 64> ring;
    std::thread writer([&] {
        for (uint64_t i = 0; i < Count;)
            if (ring.Write(i))
                ++i;
            else
                std::this_thread::yield();
    });
    uint64_t expected = 0, wrong = 0, value = 0;
    while (expected < Count) {
        if (!ring.Read(value)) {
            std::this_thread::yield();
            continue;
        }
        wrong += value != expected;
        ++expected;
    }
    writer.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_FALSE(ring.Read(value)) << "nothing more";
}

} // namespace
