/*
 * Turns an optional steady-clock deadline into the millisecond timeout that WaitMilliseconds
 * takes, with -1 for none.
 */
#include "StopSignal.h"

#include <algorithm>
#include <limits>

void TStopSignal::Wait(std::optional<TClock::time_point> deadline) {
    int milliseconds = -1;
    if (deadline) {
        // Rounding up keeps a deadline 0.3 ms away from becoming a 0 ms wait; a past deadline
        // clamps to 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - TClock::now());
        milliseconds = int(std::clamp<int64_t>(left.count(), 0, std::numeric_limits<int>::max()));
    }
    WaitMilliseconds(milliseconds);
}
