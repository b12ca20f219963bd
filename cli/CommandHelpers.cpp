/*
 * Shared checks of positional arguments and option values for the commands, each bad value
 * becoming a UsageError that names and quotes it.
 */
#include "Commands.h"

#include "UnitParsing.h"

QStringList Positionals(const QCommandLineParser& parser, qsizetype max) {
    const QStringList positionals = parser.positionalArguments();
    // The first surplus argument is named: with max 0 and "a b" given, the message quotes "a".
    if (positionals.size() > max)
        throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(positionals.at(max)));
    return positionals;
}

uint32_t UnsignedOption(const QCommandLineParser& parser, const QString& name, uint32_t min,
                        uint32_t max) {
    const QString text = parser.value(name);
    const auto value = ParseUnsigned(text, max);
    // ParseUnsigned enforces the upper bound and the lower one is checked here, so both failures
    // give one message.
    if (!value || *value < min)
        throw UsageError(
            QStringLiteral("--%1 %2: a number from %3 to %4").arg(name, text).arg(min).arg(max));
    return *value;
}

std::chrono::steady_clock::duration DurationOption(const QCommandLineParser& parser,
                                                   const QString& name) {
    const QString text = parser.value(name);
    auto seconds = ParseTime(text);
    // A bare number such as "5" is retried as "5s", so a plain number means seconds.
    if (!seconds)
        seconds = ParseTime(text + QLatin1Char('s'));
    constexpr double Longest = 366.0 * 24 * 3600;
    // Zero, negative times and anything over 366 days are refused.
    if (!seconds || *seconds <= 0 || *seconds > Longest)
        throw UsageError(
            QStringLiteral("--%1 %2: a time above 0, such as 5, 2.5s or 300ms").arg(name, text));
    // The seconds as a double are converted to the steady clock's own tick, truncating any
    // remainder.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(*seconds));
}
