#pragma once

#include "Thread.h"

#include <atomic>
#include <cstdint>
#include <stop_token>

// A worker that waits for the selected card's interrupts and reports each one, and its own start
// and end, to whoever derives from it. It touches no register but the wait and the abort. The
// most derived class's destructor calls StopAndWait, so that no report runs into a destroyed
// object.
class TInterruptWaitThread : public TThread {
public:
    // True from just before each wait for an interrupt until just after it.
    std::atomic<bool> Waiting{false};

protected:
    // Requests the stop and returns once the thread has ended, whether it waits for an interrupt,
    // for room for its reports, or has finished.
    void StopAndWait();

    void Execute() final;
    // Waits until a report and the end status that must still follow it have room; false when the
    // stop request ended the wait.
    virtual bool WaitForRoom(const std::stop_token& stop) = 0;
    virtual void ReportStart() = 0;
    virtual void ReportInterrupt() = 0;
    // Every end: 995 when the stop request ended the thread, else the failed wait's last error.
    virtual void ReportEnd(uint32_t code) = 0;

private:
    // Waits for interrupts and reports them until the stop request or a failed wait; returns the
    // code that the end reports.
    uint32_t ReportUntilEnd(const std::stop_token& stop);
};
