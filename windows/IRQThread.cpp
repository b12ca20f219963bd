#include "IRQThread.h"

#include "EventUnit.h"
#include "SampleGlobals.h"
#include "WinApi.h"
#include "Zarvik.h"

namespace {

void Report(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    PostMessage(EventForm, msg, wParam, lParam);
}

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
    Report(WM_IRQTHREADSTATUS, 1, 0);
    // Room for the report is taken before each wait, so that the worker never holds an interrupt
    // while the window falls behind; a stop request ends the wait for room.
    while (WaitForMessageRoom(EventForm, TerminatedFlag())) {
        Waiting = true;
        const int32_t result = WaitForIRQ(CardNum);
        Waiting = false;
        if (result == 0)
            break;
        Report(WM_IRQOCCURRED, 0, 0);
        if (Terminated())
            break;
    }
    const uint32_t code = GetLastError();
    Report(WM_IRQTHREADSTATUS, 0, intptr_t(code));
}
