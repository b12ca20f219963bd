#include "IRQThread.h"

#include "EventUnit.h"
#include "SampleGlobals.h"
#include "WinApi.h"
#include "Zarvik.h"

namespace {

void Report(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    PostMessage(EventForm, msg, wParam, lParam);
}

// Room for a report and for the end status that must still follow it, so that every interrupt
// taken is reported and the end status always finds its place.
constexpr uint32_t RoomForReport = 2;

} // namespace

TIRQThread::~TIRQThread() {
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

void TIRQThread::Execute() {
    SetThreadPriority(Handle(), THREAD_PRIORITY_LOWEST);
    const std::stop_token stop = StopToken();
    // A window that has not yet handled earlier threads' messages may have no room even for the
    // start: then the thread waits for it like for any report, and a stop ends it silently.
    if (!WaitForMessageRoom(EventForm, RoomForReport, stop))
        return;
    Report(WM_IRQTHREADSTATUS, 1, 0);
    // Room is taken before each wait, so that the worker never holds an interrupt while the
    // window falls behind; the stop request ends the wait for room.
    bool stopped = false;
    for (;;) {
        if (!WaitForMessageRoom(EventForm, RoomForReport, stop)) {
            stopped = true;
            break;
        }
        // Plain stores: a stop that reads a stale value retries its abort until the thread ends.
        Waiting.store(true, std::memory_order_relaxed);
        const int32_t result = WaitForIRQ(CardNum);
        Waiting.store(false, std::memory_order_relaxed);
        if (result == 0)
            break;
        Report(WM_IRQOCCURRED, 0, 0);
        if (stop.stop_requested()) {
            stopped = true;
            break;
        }
    }
    // A loop that the stop request ended reports the abort, not the last successful wait's code.
    const uint32_t code = stopped ? ERROR_OPERATION_ABORTED : GetLastError();
    Report(WM_IRQTHREADSTATUS, 0, intptr_t(code));
}
