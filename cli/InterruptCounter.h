#pragma once

#include "InterruptWaitThread.h"
#include "StopSignal.h"

#include <atomic>
#include <cstdint>

// Counts the selected card's interrupts on a worker thread with the event window's wait thread
// discipline. Wakes `stop` when the count reaches the wanted one and when the thread ends.
// Destroying it stops the thread, as "Abort Detect" does, and waits for its end.
class TInterruptCounter : public TInterruptWaitThread {
public:
    explicit TInterruptCounter(TStopSignal& stop)
        : stop_(stop) {}
    ~TInterruptCounter() override { StopAndWait(); }

    // The count at which to wake the waiter; 0: none.
    void WakeAt(uint64_t count) { wanted_ = count; }
    uint64_t Count() const { return count_; }
    bool Ended() const { return ended_; }
    // Final once Ended: 995 for a stop, else the failed wait's last error.
    uint32_t EndCode() const { return endCode_; }

protected:
    // Nothing is queued: there is always room.
    bool WaitForRoom(const std::stop_token& stop) override { return !stop.stop_requested(); }
    void ReportStart() override {}
    void ReportInterrupt() override;
    void ReportEnd(uint32_t code) override;

private:
    TStopSignal& stop_;
    std::atomic<uint64_t> wanted_{0};
    std::atomic<uint64_t> count_{0};
    std::atomic<bool> ended_{false};
    std::atomic<uint32_t> endCode_{0};
};
