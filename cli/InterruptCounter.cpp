/*
 * Tallies interrupts from the wait thread and wakes the stop signal at the wanted count and at the
 * thread's end.
 */
#include "InterruptCounter.h"

void TInterruptCounter::ReportInterrupt() {
    // fetch_add returns the old count, so adding 1 gives this interrupt's number; with wanted_ at
    // 0 it never matches.
    if (count_.fetch_add(1, std::memory_order_relaxed) + 1 == wanted_)
        stop_.Wake();
}

void TInterruptCounter::ReportEnd(uint32_t code) {
    endCode_ = code;
    ended_ = true;
    stop_.Wake();
}
