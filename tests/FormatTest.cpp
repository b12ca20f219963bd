/*
 * Checks the number formatting used for times, frequencies and general values: three tables of
 * fixed inputs with their exact expected text, a locale switch to German and back, and a
 * randomized comparison against an exact decimal reference. FormatTime takes seconds and
 * FormatFrequency takes hertz, both built here from tick counts at Ticks per second. FormatGeneral
 * takes a value, a count of significant digits and a decimal symbol. The Reference class expands
 * each double exactly with base-10^9 big integers, so any disagreement in the 200,000 random cases
 * lies in FormatGeneral's rounding or layout.
 */
#include "EngineeringFormat.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Ticks per second as the tables use it: one tick is 1/125,000,000 s, printed as 8ns, and a period
// of one tick is 125MHz.
constexpr double Ticks = 125'000'000.0;

struct Case {
    double input;
    const char* text;
};

TEST(FormatTime, Table) {
    // The boundary rows expect no change of unit after rounding. 999.6e-9 s is 999.6ns, which
    // rounds to 1000 at three significant digits and is written 1E3ns, not 1µs. Likewise 0.001 s
    // is written 1E3µs.
    const Case cases[] = {
        {0, "0ns"},
        {1 / Ticks, "8ns"},
        {124 / Ticks, "992ns"},
        {125 / Ticks, "1µs"},
        {126 / Ticks, "1.01µs"},
        {140 / Ticks, "1.12µs"},
        {1234 / Ticks, "9.87µs"},
        {10625 / Ticks, "85µs"},
        {65535 / Ticks, "524µs"},
        {0.001, "1E3µs"},
        {999.6e-9, "1E3ns"},
        {0.000001, "1µs"},
    };
    // The input is streamed with a failure so the row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(FormatTime(c.input), QString::fromUtf8(c.text)) << c.input;
}

// Each row gives a period in ticks, so the frequency is Ticks / period. 125001 ticks give
// 999.992Hz, which rounds to 1000 at three digits and prints 1E3Hz. 125063 ticks give 999.496Hz,
// which prints 999Hz.
TEST(FormatFrequency, Table) {
    const struct {
        double period;
        const char* text;
    } cases[] = {
        {1, "125MHz"},     {2, "62.5MHz"},
        {3, "41.7MHz"},    {40, "3.13MHz"},
        {125, "1MHz"},     {126, "992kHz"},
        {250, "500kHz"},   {400, "313kHz"},
        {1000, "125kHz"},  {65536, "1.91kHz"},
        {125000, "1kHz"},  {125001, "1E3Hz"},
        {125063, "999Hz"}, {4294967295.0, "0.0291Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFrequency(Ticks / c.period), QString::fromUtf8(c.text)) << c.period;
}

// Rows cover both layouts. A value is written plainly while at most three zeros stand between the
// point and its first digit and its integer part fits the digit count. Otherwise it is written
// d.ddE±n. So 0.0001 stays plain, 0.00001 becomes 1E-5, and at three digits 100 stays plain while
// 1000 becomes 1E3. Halves round up: 12.5 at two digits gives 13, and 0.0625 gives 0.063.
TEST(FormatGeneral, Table) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {1234, 3, "1.23E3"},
        {0.0001234, 3, "0.000123"},
        {0.000045, 3, "4.5E-5"},
        {-2.5, 3, "-2.5"},
        {50, 15, "50"},
        {33.33, 15, "33.33"},
        {0.4, 15, "0.4"},
        {0.0291, 3, "0.0291"},
        {62.5, 3, "62.5"},
        {100, 3, "100"},
        {1, 3, "1"},
        {1e3, 3, "1E3"},
        {4.5e-5, 3, "4.5E-5"},
        {3.125, 3, "3.13"},
        {0.0625, 2, "0.063"},
        {999.5, 3, "1E3"},
        {0.0001, 3, "0.0001"},
        {0.00001, 3, "1E-5"},
        {0, 15, "0"},
        {-1234567, 3, "-1.23E6"},
        {12.5, 2, "13"},
    };
    // The explicit "." keeps these rows independent of the locale.
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.value, c.digits, "."), c.text) << c.value << " " << c.digits;
}

// After each setDefault a LocaleChange event is sent to the application object, the way a change
// of the user's settings arrives. The last check shows the point returns once the default is
// restored. FormatGeneral without a symbol argument follows the locale too, but groups no digits.
TEST(FormatFrequency, UsesTheUsersDecimalSymbol) {
    // A copy of the default locale in force before the switch, restored at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(FormatFrequency(62'500'000), "62,5MHz");
    EXPECT_EQ(FormatFrequency(1'000'000), "1MHz");
    EXPECT_EQ(FormatGeneral(1234567, 15), "1234567") << "no digit grouping";

    QLocale::setDefault(saved);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(FormatFrequency(62'500'000), "62.5MHz");
}

// An independent reference: the exact decimal expansion of the double by big-integer
// arithmetic, rounded to 18 digits (to nearest, ties to even), then to `digits` (halves up).
class Reference {
public:
    // After the two loops, value = number × 10^-decimalShift. The 53-bit mantissa is doubled for
    // each positive binary power; for each negative one it is multiplied by 5 and the shift grows
    // by one, since 2^-1 = 5 × 10^-1. The exponent counts the digits before the point, so value =
    // 0.all × 10^exponent. Tracing 1234 at 3 digits: the mantissa is 1234 × 2^42 with binary
    // exponent -42, so number is 1234 × 10^42. That gives 46 digits and exponent 4; cut to 123,
    // and 4 > 3 chooses 1.23E3.
    static std::string Format(double value, int digits) {
        if (value == 0)
            return "0";
        int binaryExponent = 0;
        const double fraction = std::frexp(std::fabs(value), &binaryExponent);
        // Scaling by 2^53 turns the fraction into an exact integer below 2^53, which two base-10^9
        // limbs hold, the upper one below 2^24.
        auto mantissa = uint64_t(std::ldexp(fraction, 53));
        binaryExponent -= 53;
        std::vector<uint32_t> number = {uint32_t(mantissa % Base), uint32_t(mantissa / Base)};
        int decimalShift = 0; // value = number x 10^-decimalShift
        for (; binaryExponent > 0; --binaryExponent)
            Multiply(number, 2);
        for (; binaryExponent < 0; ++binaryExponent, ++decimalShift)
            Multiply(number, 5);
        std::string all = ToDecimal(number);
        int exponent = int(all.size()) - decimalShift;

        // The first rounding is to 18 significant digits, to nearest. A tie is a 5 followed only
        // by zeros, and then the parity of the 18th digit decides.
        if (all.size() > 18) {
            const std::string rest = all.substr(18);
            all.resize(18);
            const bool tie = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
            const bool up =
                rest[0] > '5' || (rest[0] == '5' && !tie) || (tie && (all[17] - '0') % 2);
            // A carry out of the first digit, as from 999 to 1000, leaves the digits "1" and one
            // more place before the point.
            if (up && Increment(all))
                ++exponent;
        }
        // The second rounding looks only at the next digit, so halves go up. 999.5 at three digits
        // becomes 999 plus one, which carries to 1 with exponent 4 and is written 1E3.
        if (int(all.size()) > digits) {
            const bool up = all[size_t(digits)] >= '5';
            all.resize(size_t(digits));
            if (up && Increment(all))
                ++exponent;
        }
        // Trailing zeros are dropped, keeping one digit. The plain layout pads back to the
        // exponent, so 50 becomes digit 5 with exponent 2 and is written 50.
        while (all.size() > 1 && all.back() == '0')
            all.pop_back();

        std::string text = value < 0 ? "-" : "";
        // Scientific form is used below exponent -3 or when the integer part needs more digits
        // than requested. The E value is exponent - 1 because the mantissa is written d.ddd.
        if (exponent < -3 || exponent > digits) {
            text += all.substr(0, 1);
            if (all.size() > 1)
                text += "." + all.substr(1);
            return text + "E" + std::to_string(exponent - 1);
        }
        // For 0.0001234 at three digits, the digits are 123 with exponent -3, written "0." then
        // three zeros then 123.
        if (exponent <= 0)
            return text + "0." + std::string(size_t(-exponent), '0') + all;
        while (int(all.size()) < exponent)
            all += '0';
        text += all.substr(0, size_t(exponent));
        if (int(all.size()) > exponent)
            text += "." + all.substr(size_t(exponent));
        return text;
    }

private:
    // A limb below 10^9 fits in uint32, and limb × factor + carry fits in uint64.
    static constexpr uint64_t Base = 1'000'000'000;

    // Multiplies in place, least significant limb first. A factor of 2 or 5 leaves a carry of at
    // most 4, which becomes a new top limb.
    static void Multiply(std::vector<uint32_t>& number, uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t& limb : number) {
            const uint64_t product = uint64_t(limb) * factor + carry;
            limb = uint32_t(product % Base);
            carry = product / Base;
        }
        if (carry)
            number.push_back(uint32_t(carry));
    }
    // Limbs go from the top; every limb below the top one is padded to nine digits. Leading zeros
    // are then stripped, which also covers a top limb of zero.
    static std::string ToDecimal(const std::vector<uint32_t>& number) {
        std::string text;
        for (auto limb = number.rbegin(); limb != number.rend(); ++limb) {
            std::string part = std::to_string(*limb);
            text += text.empty() ? part : std::string(9 - part.size(), '0') + part;
        }
        text.erase(0, text.find_first_not_of('0'));
        return text;
    }
    // Adds one in the last place; true when the carry ran out of the first digit.
    static bool Increment(std::string& digits) {
        for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
            if (*d != '9') {
                ++*d;
                return false;
            }
            *d = '0';
        }
        digits = "1";
        return true;
    }
};

// Four kinds of value cycle: 10^x and -10^x for x uniform in [-30, 30), frequencies from random
// tick periods, and times in ns below 65536 ticks. Each value gets a random digit count from 2 to
// 18. Every mismatch is counted, but only the first ten are reported in full.
TEST(FormatGeneral, AgreesWithExactDecimalArithmetic) {
    // The fixed seed makes a failing value come back on every run.
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> decade(-30, 30);
    std::uniform_int_distribution<int> digits(2, 18);
    std::uniform_int_distribution<uint64_t> ticks(1, 0xFFFFFFFF);
    constexpr int Count = 200'000;
    int mismatches = 0;
    for (int i = 0; i < Count; ++i) {
        double value = 0;
        switch (i % 4) {
        case 0:
            value = std::pow(10.0, decade(random));
            break;
        case 1:
            value = -std::pow(10.0, decade(random));
            break;
        case 2:
            value = Ticks / double(ticks(random)); // frequencies the windows show
            break;
        default:
            value = double(ticks(random) % 65536) / Ticks * 1e9; // times in ns
            break;
        }
        const int d = digits(random);
        const std::string expected = Reference::Format(value, d);
        const std::string actual = FormatGeneral(value, d, ".").toStdString();
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << "value " << value << " digits " << d << ": " << actual << " vs "
                          << expected;
    }
    EXPECT_EQ(mismatches, 0) << "of " << Count;
}

} // namespace
