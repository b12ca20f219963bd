#pragma once

#include <cstdint>

// Values that are rounded to integers (duty percentages, track positions) are formed with a
// 64-bit significand, as the x87 extended format forms them, and rounded from there: forming
// them in double precision, or in a wider format, would turn some values that lie just beside a
// half into the half itself, or the other way round, and round them the other way. Both
// functions compute that in integers, the same on every processor and compiler.

// `value` × `factor` rounded as the x87 rounds it: the exact product rounded to a 64-bit
// significand (to nearest, ties to even), then to an integer (ties to even). |value × factor|
// must stay below 2^62.
int64_t RoundProductHalfEven(double value, uint32_t factor);

// `numerator` ÷ `denominator` (not 0) rounded to an integer, ties to even. For operands below
// 2^33 this is exactly what the x87 gives when it rounds the quotient q to 64 bits first: that
// rounding moves q by at most q × 2^-64, while a q that is not a half-integer lies at least
// 1 / (2 × denominator) = q / (2 × numerator) > q × 2^-34 from every half-integer, and the
// half-integers below 2^33 are themselves exact in 64 bits; so it neither makes a half nor
// crosses one.
int64_t RoundQuotientHalfEven(uint64_t numerator, uint64_t denominator);
