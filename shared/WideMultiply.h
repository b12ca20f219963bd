#pragma once

#include <cstdint>

#if !defined(__SIZEOF_INT128__) && defined(_MSC_VER) && defined(_M_X64)
#include <intrin.h>
#endif

// Multiply64 for compilers without a wider integer (32-bit targets): four 32 × 32-bit products,
// added with their carries.
inline uint64_t PortableMultiply64(uint64_t a, uint64_t b, uint64_t& high) {
    const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh;
    const uint64_t highLow = aHigh * bLow, highHigh = aHigh * bHigh;
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return (middle << 32) | (lowLow & 0xFFFFFFFFu);
}

// The full 128-bit product of two 64-bit numbers: the low half returned, the high half in `high`.
inline uint64_t Multiply64(uint64_t a, uint64_t b, uint64_t& high) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Wide; // a compiler extension, not ISO C++
    const Wide product = static_cast<Wide>(a) * b;
    high = uint64_t(product >> 64);
    return uint64_t(product);
#elif defined(_MSC_VER) && defined(_M_X64)
    return _umul128(a, b, &high);
#else
    return PortableMultiply64(a, b, high);
#endif
}
