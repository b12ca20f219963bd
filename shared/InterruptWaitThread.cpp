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
    ReportEnd(ReportUntilEnd(StopToken()));
}

uint32_t TInterruptWaitThread::ReportUntilEnd(const std::stop_token& stop) {
    // Whoever reads the reports may not yet have room even for the start: then the thread waits
    // for it like for any report, and a stop ends it like any other.
    if (!WaitForRoom(stop))
        return ERROR_OPERATION_ABORTED;
    ReportStart();
    // Room is taken before each wait, so that the worker never holds an interrupt while the reader
    // falls behind; the stop request ends the wait for room.
    for (;;) {
        if (!WaitForRoom(stop))
            return ERROR_OPERATION_ABORTED;
        // Plain stores: a stop that reads a stale value retries its abort until the thread ends.
        Waiting.store(true, std::memory_order_relaxed);
        const int32_t result = WaitForIRQ(CardNum);
        Waiting.store(false, std::memory_order_relaxed);
        if (result == 0)
            return GetLastError();
        ReportInterrupt();
        // A loop that the stop request ends reports the abort, not the last successful wait's code.
        if (stop.stop_requested())
            return ERROR_OPERATION_ABORTED;
    }
}
