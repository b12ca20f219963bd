#include "StopSignal.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include <windows.h>

namespace {

// The console runs the handler on a thread of its own; it only sets the flag and the event.
std::atomic<bool> signalled{false};
std::atomic<HANDLE> wakeEvent{nullptr};
std::atomic<uintptr_t> handling{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    signalled = true;
    if (const HANDLE wake = wakeEvent.load())
        SetEvent(wake);
    return TRUE;
}

} // namespace

TStopSignal::TStopSignal() {
    // Auto-reset: one wait ends per wake-up, as one read empties the pipe elsewhere.
    const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake)
        throw std::runtime_error("no event for the stop signal");
    wakeEvent = wake;
    signalled = false;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    handling = reinterpret_cast<uintptr_t>(&OnConsoleControl);
}

TStopSignal::~TStopSignal() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    handling = 0;
    CloseHandle(wakeEvent.exchange(nullptr));
}

void TStopSignal::Wake() {
    if (const HANDLE wake = wakeEvent.load())
        SetEvent(wake);
}

void TStopSignal::WaitMilliseconds(int milliseconds) {
    WaitForSingleObject(wakeEvent.load(), milliseconds < 0 ? INFINITE : DWORD(milliseconds));
}

bool TStopSignal::Signalled() const {
    return signalled;
}

void RaiseStopSignal() {
    // Ctrl+C reaches every process on a console: on a console of its own, only this one.
    FreeConsole();
    AllocConsole();
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    // As raise() does elsewhere, return once the handler has run: the console runs it on a thread
    // of its own. A minute guards against a hang.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!signalled && std::chrono::steady_clock::now() < guard)
        Sleep(1);
}

uintptr_t StopSignalHandling() {
    // The system cannot be asked for its handlers; this process installs only the one above.
    return handling;
}
