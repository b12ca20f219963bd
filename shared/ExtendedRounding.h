#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Values that are rounded to integers (duty percentages, track positions) are formed with a
// 64-bit significand, the x87 extended format, and rounded from there: forming them in double
// precision, or in a wider format, would turn some values that lie just beside a half into the
// half itself, or the other way round, and round them the other way.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format (64-bit significand)");

using Extended = long double;

// The nearest integer, a half going to the even neighbour.
inline int64_t RoundHalfEven(Extended value) {
    return int64_t(std::nearbyint(value)); // the default rounding mode: to nearest, ties to even
}
