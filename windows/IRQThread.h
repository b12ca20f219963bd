#pragma once

#include "InterruptWaitThread.h"
#include "Messages.h"

inline constexpr uint32_t WM_IRQTHREADSTATUS = WM_USER + 0x98;
inline constexpr uint32_t WM_IRQOCCURRED = WM_USER + 0x99;

// The one worker thread: waits for the selected card's interrupts and reports each one, and its
// own start and end, to the event counting window. It touches no control and no register.
class TIRQThread : public TInterruptWaitThread {
public:
    TIRQThread() = default;
    // Requests the stop and returns once the thread has ended, whether it waits for an interrupt,
    // for room in the window's queue, or has finished.
    ~TIRQThread() override;

protected:
    bool WaitForRoom(const std::stop_token& stop) override;
    void ReportStart() override;
    void ReportInterrupt() override;
    void ReportEnd(uint32_t code) override;
};
