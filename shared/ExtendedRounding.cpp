#include "ExtendedRounding.h"

#include "WideMultiply.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// (high × 2^64 + low) × 2^-shift rounded to an integer, ties to even; shift 0..127.
uint64_t ShiftRoundHalfEven(uint64_t high, uint64_t low, int shift) {
    if (shift == 0)
        return low;
    if (shift > 64 + 63) // below a half whatever the bits
        return 0;
    uint64_t kept, below, half;
    bool moreBelow = false; // bits under `below` that are not zero
    if (shift < 64) {
        kept = (high << (64 - shift)) | (low >> shift);
        below = low & ((uint64_t(1) << shift) - 1);
        half = uint64_t(1) << (shift - 1);
    } else {
        const int inHigh = shift - 64;
        kept = inHigh == 0 ? high : high >> inHigh;
        below = inHigh == 0 ? low : high & ((uint64_t(1) << inHigh) - 1);
        half = inHigh == 0 ? uint64_t(1) << 63 : uint64_t(1) << (inHigh - 1);
        moreBelow = inHigh != 0 && low != 0;
    }
    if (below > half || (below == half && (moreBelow || (kept & 1))))
        ++kept;
    return kept;
}

} // namespace

int64_t RoundProductHalfEven(double value, uint32_t factor) {
    if (value == 0 || factor == 0 || !std::isfinite(value))
        return 0;
    // |value| = significand × 2^exponent exactly, with a significand below 2^53.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto significand = uint64_t(std::ldexp(fraction, 53));
    exponent -= 53;
    // The exact product, below 2^85, as high × 2^64 + low.
    uint64_t high = 0;
    uint64_t low = Multiply64(significand, factor, high);
    // Rounded to a 64-bit significand.
    if (high != 0) {
        const int extra = 64 - std::countl_zero(high);
        low = ShiftRoundHalfEven(high, low, extra);
        high = 0;
        exponent += extra;
        if (low == 0) { // the rounding carried into a 65th bit
            low = uint64_t(1) << 63;
            exponent += 1;
        }
    }
    // Then to an integer.
    uint64_t magnitude = 0;
    if (exponent >= 0)
        magnitude = exponent >= 64 ? std::numeric_limits<uint64_t>::max() : low << exponent;
    else
        magnitude = ShiftRoundHalfEven(0, low, -exponent);
    const auto result = int64_t(std::min<uint64_t>(magnitude, std::numeric_limits<int64_t>::max()));
    return value < 0 ? -result : result;
}

int64_t RoundQuotientHalfEven(uint64_t numerator, uint64_t denominator) {
    const uint64_t quotient = numerator / denominator;
    const uint64_t remainder = numerator % denominator;
    const uint64_t rest = denominator - remainder; // remainder against the half, without overflow
    const bool up = remainder > rest || (remainder == rest && (quotient & 1));
    return int64_t(quotient + (up ? 1 : 0));
}
