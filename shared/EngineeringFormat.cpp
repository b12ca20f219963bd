/*
 * Formats numbers in a general format. Expand prints the magnitude with 18 significant digits
 * through snprintf, then rounds the digit string to the requested count by hand. FormatGeneral
 * lays those digits out as plain decimal or as a mantissa with an E exponent. FormatTime and
 * FormatFrequency pick a unit and use three digits.
 */
#include "EngineeringFormat.h"

#include "WinApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int ExpansionDigits = 18;

// The magnitude as 0.d1d2d3... x 10^exponent, rounded to `digits` digits without trailing zeros.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

DecimalDigits Expand(double magnitude, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", ExpansionDigits - 1, magnitude);
    // text: d.ddddddddddddddddde[+-]XX
    DecimalDigits result;
    result.digits.assign(1, text[0]);
    result.digits.append(text + 2, ExpansionDigits - 1);
    // The %e form is d.ddd, so the exponent is one more for the 0.ddd form: 1234.5 prints
    // 1.2345…e+03 and gets exponent 4.
    result.exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;

    // Rounds half up on the first dropped digit; a carry through all nines, as with 9996 to three
    // digits, becomes 1 with the exponent raised.
    const bool roundUp = result.digits[size_t(digits)] >= '5';
    result.digits.resize(size_t(digits));
    if (roundUp) {
        int i = digits - 1;
        for (; i >= 0 && result.digits[size_t(i)] == '9'; --i)
            result.digits[size_t(i)] = '0';
        if (i >= 0) {
            ++result.digits[size_t(i)];
        } else {
            result.digits.assign(1, '1');
            ++result.exponent;
        }
    }
    result.digits.erase(result.digits.find_last_not_of('0') + 1);
    return result;
}

} // namespace

QString FormatGeneral(double value, int digits, const QString& separator) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    digits = std::clamp(digits, 2, ExpansionDigits);
    const auto [significant, exponent] = Expand(std::fabs(value), digits);
    const QString all = QString::fromLatin1(significant.data(), qsizetype(significant.size()));
    QString text = value < 0 ? QStringLiteral("-") : QString();
    // Plain notation covers exponents -3 to digits: with 3 digits, 0.00012 (exponent -3) prints
    // 0.00012, while 1234 (exponent 4) becomes 1.23E3.
    if (exponent >= -3 && exponent <= digits) {
        if (exponent <= 0) {
            text += QLatin1Char('0') + separator + QString(-exponent, QLatin1Char('0')) + all;
        } else {
            // Zeros fill in when fewer digits than the exponent remain: 120 with 3 digits has
            // digits "12" and exponent 3, which prints 120.
            text += all.left(exponent).leftJustified(exponent, QLatin1Char('0'));
            if (all.size() > exponent)
                text += separator + all.mid(exponent);
        }
        return text;
    }
    text += all.left(1);
    if (all.size() > 1)
        text += separator + all.mid(1);
    return text + QLatin1Char('E') + QString::number(exponent - 1);
}

QString FormatGeneral(double value, int digits) {
    return FormatGeneral(value, digits, DecimalSymbol());
}

QString FormatTime(double seconds) {
    if (seconds < 0.000001)
        return FormatGeneral(seconds * 1'000'000'000.0, 3) + QStringLiteral("ns");
    return FormatGeneral(seconds * 1'000'000.0, 3) + QStringLiteral("\u00B5s");
}

QString FormatFrequency(double hertz) {
    if (hertz >= 1'000'000)
        return FormatGeneral(hertz / 1'000'000.0, 3) + QStringLiteral("MHz");
    if (hertz >= 1'000)
        return FormatGeneral(hertz / 1'000.0, 3) + QStringLiteral("kHz");
    return FormatGeneral(hertz, 3) + QStringLiteral("Hz");
}
