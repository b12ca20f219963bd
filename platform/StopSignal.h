#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Lets a command wait for its next deadline, for a wake-up from a worker thread, or for Ctrl+C
// (SIGINT) or SIGTERM (on Windows: Ctrl+C, Ctrl+Break or the console closing), whichever comes
// first, without polling. While it lives, those end the wait instead of the program; the previous
// handling comes back when it goes. One at a time.
class TStopSignal {
public:
    using TClock = std::chrono::steady_clock;

    TStopSignal();
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // Any thread: ends the current or the next Wait.
    void Wake();
    // Waits until `deadline` (none: without a limit), a Wake or a signal.
    void Wait(std::optional<TClock::time_point> deadline);
    // True once a stop signal arrived.
    bool Signalled() const;

private:
    // Waits at most `milliseconds` (negative: without a limit) for a Wake or a signal.
    void WaitMilliseconds(int milliseconds);
};

// For tests: delivers to this process what Ctrl+C delivers.
void RaiseStopSignal();
// For tests: the system's Ctrl+C handling as it stands, as a number to compare.
uintptr_t StopSignalHandling();
