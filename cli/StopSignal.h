#pragma once

#include <chrono>
#include <optional>

// Lets a command wait for its next deadline, for a wake-up from a worker thread, or for Ctrl+C
// (SIGINT) or SIGTERM, whichever comes first, without polling. While it lives, those two signals
// end the wait instead of the program; the previous handlers come back when it goes. One at a time.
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
    // True once SIGINT or SIGTERM arrived.
    bool Signalled() const;
};
