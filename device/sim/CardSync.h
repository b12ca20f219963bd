#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace ZarvikSim {

// How the calls on one card take turns (lock and unlock, so std::lock_guard works), and how a
// WaitForIRQ sleeps until the card changes or its next edge falls due.
class CardSync {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~CardSync() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // With the lock held: lets go of it until WakeAll, `until` or a spurious wake-up, then takes
    // it again.
    virtual void Sleep(std::optional<TimePoint> until) = 0;
    // With the lock held: every sleeper on the card looks at it again.
    virtual void WakeAll() = 0;
};

// The card of one program alone, in its own memory.
std::unique_ptr<CardSync> MakePrivateSync();

} // namespace ZarvikSim
