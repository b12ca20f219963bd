#include "InterruptWaitThread.h"

#include "CardNumber.h"
#include "WinApi.h"
#include "Zarvik.h"

void TInterruptWaitThread::StopAndWait() {
    Terminate();
    // An abort reaches only a wait in progress: one requested just before the worker enters its
    // wait would be lost, so it is repeated until the worker has ended.
    constexpr std::chrono::milliseconds AbortRetry{1};
    do {
        if (Waiting)
            AbortRequest(CardNum);
    } while (!WaitFor(AbortRetry));
    WaitFor();
}

void TInterruptWaitThread::Execute() {
    SetThreadPriority(Handle(), THREAD_PRIORITY_LOWEST);
    const std::stop_token stop = StopToken();
    // Whoever reads the reports may not yet have room even for the start: then the thread waits
    // for it like for any report, and a stop ends it silently.
    if (!WaitForRoom(stop))
        return;
    ReportStart();
    // Room is taken before each wait, so that the worker never holds an interrupt while the reader
    // falls behind; the stop request ends the wait for room.
    bool stopped = false;
    for (;;) {
        if (!WaitForRoom(stop)) {
            stopped = true;
            break;
        }
        // Plain stores: a stop that reads a stale value retries its abort until the thread ends.
        Waiting.store(true, std::memory_order_relaxed);
        const int32_t result = WaitForIRQ(CardNum);
        Waiting.store(false, std::memory_order_relaxed);
        if (result == 0)
            break;
        ReportInterrupt();
        if (stop.stop_requested()) {
            stopped = true;
            break;
        }
    }
    // A loop that the stop request ended reports the abort, not the last successful wait's code.
    ReportEnd(stopped ? ERROR_OPERATION_ABORTED : GetLastError());
}
