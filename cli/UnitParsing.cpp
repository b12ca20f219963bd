/*
 * Parses numbers typed with units. Split matches the whole text against one pattern, rebuilds the
 * number with its exponent and lower-cases the unit. Scaled then looks the unit up in a
 * per-quantity table and multiplies by its factor. ParseUnsigned handles integers separately, with
 * an optional base prefix and an upper limit.
 */
#include "UnitParsing.h"

#include <QRegularExpression>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

struct TNumberWithUnit {
    double Number = 0;
    QString Unit; // lower case
};

std::optional<TNumberWithUnit> Split(const QString& text) {
    // A number with an optional fraction or a leading point, an optional exponent of up to three
    // digits, then any run of non-blank characters as the unit. "0.5 MHz" captures "0.5", no
    // exponent, and "MHz".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d+(?:\.\d*)?|\.\d+)(?:[eE]([-+]?\d{1,3}))?\s*(\S*)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    QString number = match.captured(1);
    // Rebuilt with a lower-case "e", so "1E3" and "1e3" parse alike.
    if (match.hasCaptured(2))
        number += QLatin1Char('e') + match.captured(2);
    const double value = number.toDouble(&ok);
    // An exponent such as e400 still matches the pattern but overflows, and is refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return TNumberWithUnit{value, match.captured(3).toLower()};
}

using TUnits = std::initializer_list<std::pair<const char16_t*, double>>;

std::optional<double> Scaled(const QString& text, TUnits units) {
    const auto split = Split(text);
    if (!split)
        return std::nullopt;
    // The first entry equal to the unit wins. An empty unit is accepted only where a table lists
    // u"", which is why ParseTime demands a unit. "1.5kHz" gives 1.5 × 1e3 = 1500.
    for (const auto& [unit, scale] : units)
        if (split->Unit == QStringView(unit))
            return split->Number * scale;
    return std::nullopt;
}

} // namespace

std::optional<double> ParseFrequency(const QString& text) {
    return Scaled(text, {{u"", 1}, {u"hz", 1}, {u"khz", 1e3}, {u"mhz", 1e6}});
}

std::optional<double> ParseTime(const QString& text) {
    // Both code points for µs are accepted.
    return Scaled(text, {{u"ns", 1e-9},
                         {u"us", 1e-6},
                         {u"\u00B5s", 1e-6},
                         {u"\u03BCs", 1e-6},
                         {u"ms", 1e-3},
                         {u"s", 1}});
}

std::optional<double> ParsePercent(const QString& text) {
    return Scaled(text, {{u"", 0.01}, {u"%", 0.01}});
}

// Lower-casing first makes "0X1F" and "0x1f" alike. A bare "0x" leaves an empty body, which
// toULongLong rejects. Digits 2-9 after "0b" pass the character check but fail the base-2
// conversion.
std::optional<uint32_t> ParseUnsigned(const QString& text, uint32_t max) {
    const QString digits = text.trimmed().toLower();
    int base = 10;
    QStringView body(digits);
    if (digits.startsWith(QLatin1String("0x")))
        base = 16;
    else if (digits.startsWith(QLatin1String("0b")))
        base = 2;
    if (base != 10)
        body = body.mid(2);
    // Digits only: no sign, no blanks, no second prefix.
    for (const QChar c : body)
        if (!(c.isDigit() || (base == 16 && c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    bool ok = false;
    const qulonglong value = body.toULongLong(&ok, base);
    // Compared in 64 bits, so a value above max or above 2^32 is refused rather than truncated.
    if (!ok || value > max)
        return std::nullopt;
    return uint32_t(value);
}
