/*
 * Turns the names users give the card's bits and ports into bit numbers and back, and checks lists
 * of them. ParseBitName is the one parser of bit names. ParseBits builds on it for commands that
 * take bits within a TBitRange, and ParseTarget builds on it for get and set targets that may be a
 * whole port. PortNames fixes the order a, b, c, so a port's index times Reg::BitsPerPort is its
 * first bit. Every refusal is a UsageError whose message quotes the text given.
 */
#include "BitNames.h"

#include "CliError.h"
#include "RegisterMap.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QStringList PortNames{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

} // namespace

std::optional<int> ParseBitName(const QString& text) {
    // The pattern is compiled once. It accepts a plain number of up to two digits with no leading
    // zero (group 1), or a port letter, a dot and a pin 0 to 7 (groups 2 and 3). Case is ignored,
    // so "B.3" matches like "b.3".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:(0|[1-9]\d?)|([abc])\.([0-7]))$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(1)) {
        const int bit = match.captured(1).toInt();
        // Two digits pass the pattern, so "30" is refused only here, against Reg::DioBitCount.
        return bit < Reg::DioBitCount ? std::optional(bit) : std::nullopt;
    }
    // The pattern admits only a, b or c, so indexOf always finds the lower-cased letter. For "b.3"
    // this gives 1 * BitsPerPort + 3.
    return int(PortNames.indexOf(match.captured(2).toLower())) * Reg::BitsPerPort +
           match.captured(3).toInt();
}

QString PortBitName(int bit) {
    // The quotient picks the port letter and the remainder the pin, so the bit must lie within the
    // three ports or PortNames.at fails.
    return PortName(bit / Reg::BitsPerPort) + QLatin1Char('.') +
           QString::number(bit % Reg::BitsPerPort);
}

QString PortName(int port) {
    return PortNames.at(port);
}

std::vector<int> ParseBits(const QStringList& texts, const TBitRange& range) {
    std::vector<int> bits;
    for (const QString& text : texts) {
        const auto bit = ParseBitName(text);
        // A text that names no bit and a bit outside the range get the same message, which cites
        // the range's What text.
        if (!bit || *bit < range.First || *bit > range.Last)
            throw UsageError(QStringLiteral("bit %1: %2").arg(text, QLatin1String(range.What)));
        // Duplicates are compared as numbers, so "11" and "b.3" count as the same bit. The order
        // given is kept.
        if (std::find(bits.begin(), bits.end(), *bit) != bits.end())
            throw UsageError(QStringLiteral("%1 names bit %2 a second time").arg(text).arg(*bit));
        bits.push_back(*bit);
    }
    return bits;
}

TTarget ParseTarget(const QString& text) {
    const QString name = text.trimmed().toLower();
    // A bare port letter is tried first, since ParseBitName refuses it. A bit name, numeric or
    // dotted, is then split into its port and the pin within it: "11" becomes port 1, bit 3.
    if (const auto port = PortNames.indexOf(name); port >= 0)
        return {int(port), std::nullopt, name};
    if (const auto bit = ParseBitName(name))
        return {*bit / Reg::BitsPerPort, *bit % Reg::BitsPerPort, name};
    // What was meant decides the message: a port's letter, one of its bits, or something else.
    static const QRegularExpression letter(QStringLiteral("^[a-z]$"));
    static const QRegularExpression portBit(QStringLiteral("^[abc]\\."));
    // This is reached only when both parses failed: a lone letter other than a to c, then a port
    // letter and a dot with a bad pin, then anything else.
    if (letter.match(name).hasMatch())
        throw UsageError(QStringLiteral("\"%1\": a port is a, b or c").arg(text));
    if (portBit.match(name).hasMatch())
        throw UsageError(QStringLiteral("\"%1\": a bit of a port is 0 to 7, as in b.3").arg(text));
    throw UsageError(
        QStringLiteral("\"%1\": a port (a, b, c) or a bit (0 to 23, or a.0 to c.7)").arg(text));
}

void RefuseOverlaps(const std::vector<TTarget>& targets) {
    // Each target is compared with every earlier one, so the first clash in the order given is the
    // one reported.
    for (size_t i = 0; i < targets.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const TTarget& earlier = targets[j];
            const TTarget& later = targets[i];
            // Targets on different ports never clash, and neither do two different bits of one
            // port. What remains is the same port twice, the same bit twice, or a port together
            // with one of its bits.
            if (earlier.Port != later.Port ||
                (earlier.Bit && later.Bit && *earlier.Bit != *later.Bit))
                continue;
            throw UsageError(
                earlier.Bit == later.Bit
                    ? QStringLiteral("%1 and %2 name the same %3")
                          .arg(earlier.Name, later.Name,
                               later.Bit ? QStringLiteral("bit") : QStringLiteral("port"))
                    : QStringLiteral("%1 and %2 overlap: give the port or its bits")
                          .arg(earlier.Name, later.Name));
        }
}
