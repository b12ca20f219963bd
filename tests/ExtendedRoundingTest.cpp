// Rounding as with a 64-bit significand, in integers: the named cases everywhere, and agreement
// with the x87's own extended format where the processor has it.

#include "ExtendedRounding.h"
#include "DutyArithmetic.h"
#include "WideMultiply.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

TEST(ExtendedRounding, NamedCases) {
    const struct {
        double value;
        uint32_t factor;
        int64_t rounded;
    } products[] = {
        {0.1, 25, 3},    // 2.5000000000000001387...: a double product makes it 2.5, then 2
        {0.1, 45, 5},    // 4.5000000000000002498...: likewise 4
        {0.5, 250, 125}, // the start state
        {0.5, 3, 2},     // 1.5: a half goes to the even neighbour
        {0.5, 5, 2},     // 2.5
        {0.5, 7, 4},     // 3.5
        {0.1, 1000, 100},
        {1.0 / 3, 10'000, 3333},
        {2.0 / 3, 10'000, 6667},
        {1.0 / 20'000, 10'000, 1}, // 0.50000000000000001...: just above the half, "0.01%"
        {-0.1, 25, -3},
        {0.0, 65'536, 0},
    };
    for (const auto& c : products) {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.factor);
        EXPECT_EQ(RoundProductHalfEven(c.value, c.factor), c.rounded);
    }
    // The first two would come out wrong from a product in double precision.
    EXPECT_EQ(std::nearbyint(25 * 0.1), 2.0);
    EXPECT_EQ(std::nearbyint(45 * 0.1), 4.0);

    const struct {
        uint64_t numerator, denominator;
        int64_t rounded;
    } quotients[] = {
        {25, 10, 2}, {35, 10, 4}, {700, 8, 88}, {100, 8, 12},
        {2, 3, 1},   {1, 3, 0},   {0, 7, 0},    {(uint64_t(1) << 33) - 1, 2, int64_t(1) << 32}};
    for (const auto& c : quotients) {
        SCOPED_TRACE(testing::Message() << c.numerator << " / " << c.denominator);
        EXPECT_EQ(RoundQuotientHalfEven(c.numerator, c.denominator), c.rounded);
    }
    // The windows' own arithmetic on them.
    EXPECT_EQ(DutyPosition(25, 0.1), 3);
    EXPECT_EQ(DutyPosition(45, 0.1), 5);
    EXPECT_EQ(DutyStep(25), 2);
}

// Both ways to the product: the one this compiler takes, and the portable one that 32-bit targets
// take, run here on every build.
using MultiplyFunction = uint64_t (*)(uint64_t, uint64_t, uint64_t&);
const struct {
    const char* name;
    MultiplyFunction multiply;
} Multipliers[] = {{"Multiply64", Multiply64}, {"PortableMultiply64", PortableMultiply64}};

TEST(WideMultiply, FullProducts) {
    const struct {
        uint64_t a, b, low, high;
    } cases[] = {
        {~uint64_t(0), ~uint64_t(0), 1, ~uint64_t(0) - 1},
        {uint64_t(1) << 52, 65'536, 0, 16},
        {uint64_t(1) << 32, uint64_t(1) << 32, 0, 1},         // the high halves' product alone
        {0xFFFF'FFFF, 0xFFFF'FFFF, 0xFFFF'FFFE'0000'0001, 0}, // the low halves' product alone
        {~uint64_t(0), 2, ~uint64_t(0) - 1, 1},               // a carry out of the middle
        {0xFFFF'FFFF'0000'0001, 0xFFFF'FFFF'0000'0001, 0xFFFF'FFFE'0000'0001,
         0xFFFF'FFFE'0000'0002},
        {0x1234'5678'9ABC'DEF0, 0x0FED'CBA9'8765'4321, 0x2236'D88F'E561'8CF0,
         0x0121'FA00'AD77'D742},
    };
    for (const auto& way : Multipliers)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << way.name << " " << std::hex << c.a << " × " << c.b);
            uint64_t high = 0;
            EXPECT_EQ(way.multiply(c.a, c.b, high), c.low);
            EXPECT_EQ(high, c.high);
        }
}

TEST(WideMultiply, PortableAgreesWithTheCompilersOwn) {
    std::mt19937_64 random(64);
    for (int i = 0; i < 100'000; ++i) {
        const uint64_t a = random() >> (random() % 64), b = random() >> (random() % 64);
        uint64_t high = 0, portableHigh = 0;
        ASSERT_EQ(PortableMultiply64(a, b, portableHigh), Multiply64(a, b, high))
            << a << " × " << b;
        ASSERT_EQ(portableHigh, high) << a << " × " << b;
    }
}

#if LDBL_MANT_DIG == 64 // the x87 extended format: compare with it

int64_t X87Product(double value, uint32_t factor) {
    return int64_t(std::nearbyintl(static_cast<long double>(value) * factor));
}

// Random periods with shares of every kind: any double, quotients of small integers, and the
// doubles right beside a half of a tick.
TEST(ExtendedRounding, AgreesWithTheX87OnTenMillionRandomProducts) {
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<uint32_t> period(1, 65'536);
    std::uniform_real_distribution<double> anyShare(0.0, 1.0);
    constexpr int Pairs = 10'000'000;
    int differences = 0;
    for (int i = 0; i < Pairs; ++i) {
        const uint32_t factor = i % 4 == 3 ? 10'000 : period(random);
        double share = 0;
        switch (i % 3) {
        case 0:
            share = anyShare(random);
            break;
        case 1:
            share = double(random() % (factor + 1)) / period(random);
            break;
        default: {
            const double half = (double(random() % factor) + 0.5) / factor;
            share = std::nextafter(half, random() % 2 ? 0.0 : 1.0);
            if (random() % 3 == 0)
                share = half;
        }
        }
        differences += RoundProductHalfEven(share, factor) != X87Product(share, factor);
    }
    EXPECT_EQ(differences, 0) << "of " << Pairs << " pairs";
}

TEST(ExtendedRounding, AgreesWithTheX87AtEveryDutyPosition) {
    for (const int32_t period : {3, 7, 25, 45, 250, 1000, 4097, 65'536}) {
        SCOPED_TRACE(period);
        int differences = 0;
        for (int32_t position = 1; position < period; ++position) {
            const double share = DutyShare(position, 1, period - 1);
            differences += RoundProductHalfEven(share, 10'000) != X87Product(share, 10'000);
            for (const uint32_t other : {3u, 25u, 45u, 250u, 65'536u})
                differences += RoundProductHalfEven(share, other) != X87Product(share, other);
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST(ExtendedRounding, QuotientsAgreeWithTheX87BelowTwoToThe33) {
    std::mt19937_64 random(33);
    constexpr uint64_t Below = uint64_t(1) << 33;
    int differences = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const uint64_t denominator = 1 + random() % (i % 2 ? 1000 : Below - 1);
        const uint64_t numerator =
            i % 5 == 0 ? denominator * (random() % 1000) + denominator / 2 : random() % Below;
        if (numerator >= Below)
            continue;
        const auto x87 = int64_t(std::nearbyintl(static_cast<long double>(numerator) /
                                                 static_cast<long double>(denominator)));
        differences += RoundQuotientHalfEven(numerator, denominator) != x87;
    }
    EXPECT_EQ(differences, 0);
}

#endif

} // namespace
