#pragma once

#include <cstdint>
#include <limits>

// The largest interrupt count shown: what a signed 64-bit number holds, in the event window's
// label as in the command-line tool's JSON.
inline constexpr int64_t MaxInterruptCount = std::numeric_limits<int64_t>::max();

// One interrupt more; a count at its largest value stays there rather than wrap round to a
// negative or a small number.
template <class T> constexpr T CountedOneMore(T count) {
    return count < T(MaxInterruptCount) ? count + 1 : count;
}
