#pragma once

#include "Messages.h"
#include "Thread.h"

#include <atomic>

inline constexpr uint32_t WM_IRQTHREADSTATUS = WM_USER + 0x98;
inline constexpr uint32_t WM_IRQOCCURRED = WM_USER + 0x99;

// The one worker thread: waits for the selected card's interrupts and reports each one, and its
// own start and end, to the event counting window. It touches no control and no register.
class TIRQThread : public TThread {
public:
    TIRQThread() = default;
    // Requests the stop and returns once the thread has ended, whether it waits for an interrupt,
    // for room in the window's queue, or has finished.
    ~TIRQThread() override;

    // True from just before each wait for an interrupt until just after it.
    std::atomic<bool> Waiting{false};

protected:
    void Execute() override;
};
