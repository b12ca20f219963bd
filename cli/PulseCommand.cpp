// pulse: programs one of bits 8..15 as the pulse output window does, from engineering units.

#include "BitNames.h"
#include "CardOperations.h"
#include "Commands.h"
#include "EngineeringFormat.h"
#include "PulseOutArithmetic.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "UnitParsing.h"

#include <cmath>

namespace {

// Bounds on the period in ticks that PeriodFromFrequency accepts; a typed frequency whose period
// lies beyond either of them by more than LimitSlack is refused.
constexpr int32_t ShortestPeriod = PeriodTicks(FreqTrackTop - 2);
constexpr int32_t LongestPeriod = PeriodTicks(0);
// The largest value a side can hold in the uint16_t fields of TPulseTiming; SideTicks refuses any
// longer time.
constexpr int32_t LongestSide = 65'535;
// What the window starts with: 500 kHz at 50 %, or 1 µs on each side.
constexpr int32_t DefaultPeriod = 250;
// Used with DefaultPeriod when neither --freq nor --duty is given.
constexpr double DefaultDuty = 0.5;
// Used for each of --active and --inactive that is not given: 125 + 125 ticks make the same
// 250-tick period as DefaultPeriod.
constexpr int32_t DefaultSide = 125;

// The two sides of one pulse in ticks, handed to SendPulse; RunPulse takes their sum as the period
// it reports.
struct TPulseTiming {
    uint16_t Active = 0;
    uint16_t Inactive = 0;
};

// The frequency is TicksPerSecond divided by the period in ticks; with the 8-ns ticks of the help
// text, 250 ticks read as 500 kHz.
QString PeriodText(int64_t ticks) {
    return FormatFrequency(TicksPerSecond / double(ticks));
}

// The window's duty text, with more digits where its two decimals would read 0 % or 100 % for a
// duty cycle that has ticks on both sides.
QString DutyText(double share) {
    QString text = DutyPercentText(share);
    // Starts at 3 significant digits and adds one at a time, up to 15, until the text no longer
    // reads as an extreme.
    for (int digits = 3;
         (text == QLatin1String("0") || text == QLatin1String("100")) && digits <= 15; ++digits)
        text = FormatGeneral(share * 100, digits);
    return text + QLatin1Char('%');
}

// A limit of the card, with room for the rounding of a value typed in other units: what lies
// beyond it by more is refused, never clamped.
constexpr double LimitSlack = 1e-9;
// A relative tolerance: for a limit of 1 tick, 0.9999999995 still passes but 0.9 is below.
bool Below(double value, double limit) {
    return value < limit * (1 - LimitSlack);
}
bool Above(double value, double limit) {
    return value > limit * (1 + LimitSlack);
}

// Turns the option's text into a number with the given parser; an empty result becomes a
// UsageError naming the option, the text typed and an example.
template <class Parse>
double ParsedOption(const QCommandLineParser& parser, const char* name, Parse parse,
                    const char* example) {
    const QString text = parser.value(QLatin1String(name));
    const auto value = parse(text);
    if (!value)
        throw UsageError(
            QStringLiteral("--%1 %2: %3").arg(QLatin1String(name), text, QLatin1String(example)));
    return *value;
}

// Without --freq the default period is used; with it, the period in ticks is TicksPerSecond over
// the frequency, checked against both bounds before rounding.
int32_t PeriodFromFrequency(const QCommandLineParser& parser) {
    if (!parser.isSet(QStringLiteral("freq")))
        return DefaultPeriod;
    const double hertz = ParsedOption(parser, "freq", ParseFrequency, "a frequency such as 500kHz");
    const QString text = parser.value(QStringLiteral("freq"));
    // Zero or negative hertz become an infinite period, so they are refused as below the lowest
    // frequency instead of being divided by.
    const double ticks = hertz > 0 ? TicksPerSecond / hertz : INFINITY;
    if (Below(ticks, ShortestPeriod))
        throw UsageError(QStringLiteral("--freq %1 is above the highest frequency the card sends, "
                                        "%2 (a period of %3)")
                             .arg(text, PeriodText(ShortestPeriod), TicksText(ShortestPeriod)));
    if (Above(ticks, LongestPeriod))
        throw UsageError(QStringLiteral("--freq %1 is below the lowest frequency the card sends, "
                                        "%2 (a period of %3)")
                             .arg(text, PeriodText(LongestPeriod), TicksText(LongestPeriod)));
    // Rounding comes after the checks, so a value just inside the slack still lands on a period
    // the card can send.
    return int32_t(std::lround(ticks)); // the nearest period the card can send
}

TPulseTiming FromFrequencyAndDuty(const QCommandLineParser& parser) {
    const int32_t period = PeriodFromFrequency(parser);
    double duty = DefaultDuty;
    if (parser.isSet(QStringLiteral("duty")))
        duty = ParsedOption(parser, "duty", ParsePercent, "a duty cycle such as 50%");
    const QString text = parser.value(QStringLiteral("duty"));
    // As the window's duty track: at least one tick on each side of the period.
    const double exactActive = duty * period;
    // With 8-ns ticks and a period of 250 ticks, --duty 0.1% gives 0.25 active ticks and is
    // refused; the lowest is 1/250, 0.4 %.
    if (Below(exactActive, 1))
        throw UsageError(QStringLiteral("--duty %1 leaves no active tick in a period of %2; the "
                                        "lowest duty cycle there is %3 (1 tick)")
                             .arg(text, TicksText(period), DutyText(1.0 / period)));
    // In the same 250-tick period the highest is 249/250, 99.6 %, with 249 active ticks.
    if (Above(exactActive, period - 1))
        throw UsageError(QStringLiteral("--duty %1 leaves no inactive tick in a period of %2; "
                                        "the highest duty cycle there is %3 (%4 active)")
                             .arg(text, TicksText(period), DutyText(double(period - 1) / period),
                                  TicksText(period - 1)));
    // The active ticks come from DutyPosition, and the inactive ticks from InactiveTicks given the
    // period and those active ticks.
    const auto activeTicks = uint16_t(DutyPosition(period, duty));
    return {activeTicks, InactiveTicks(period, activeTicks)};
}

// Without the option a side is 125 ticks; with 8-ns ticks, --active 125ns gives 15.625 ticks,
// rounded to 16.
uint16_t SideTicks(const QCommandLineParser& parser, const char* name) {
    if (!parser.isSet(QLatin1String(name)))
        return DefaultSide;
    const double seconds = ParsedOption(parser, name, ParseTime, "a time such as 1us or 125ns");
    const QString text = parser.value(QLatin1String(name));
    const double ticks = seconds * TicksPerSecond;
    if (Below(ticks, 1))
        throw UsageError(QStringLiteral("--%1 %2 is shorter than one tick; the shortest side is "
                                        "%3 (1 tick)")
                             .arg(QLatin1String(name), text, FormatTime(1 / TicksPerSecond)));
    if (Above(ticks, LongestSide))
        throw UsageError(QStringLiteral("--%1 %2 is longer than the card's longest side, %3 (%4)")
                             .arg(QLatin1String(name), text,
                                  FormatTime(LongestSide / TicksPerSecond),
                                  TicksText(LongestSide)));
    return uint16_t(std::lround(ticks)); // the nearest whole tick
}

// The two ways of giving the timing are exclusive. With only --active, the inactive side keeps its
// 125-tick default; with none of the four options, FromFrequencyAndDuty yields 250 ticks at 50 %.
TPulseTiming Timing(const QCommandLineParser& parser) {
    const bool byFrequency =
        parser.isSet(QStringLiteral("freq")) || parser.isSet(QStringLiteral("duty"));
    const bool bySides =
        parser.isSet(QStringLiteral("active")) || parser.isSet(QStringLiteral("inactive"));
    if (byFrequency && bySides)
        throw UsageError(QStringLiteral("give either --freq/--duty or --active/--inactive"));
    if (bySides)
        return {SideTicks(parser, "active"), SideTicks(parser, "inactive")};
    return FromFrequencyAndDuty(parser);
}

// Neither option sends one pulse, --continuous alone sends ContinuousPulses, and both together are
// refused; --count accepts 1 to 255.
int32_t Count(const QCommandLineParser& parser) {
    const bool continuous = parser.isSet(QStringLiteral("continuous"));
    if (!parser.isSet(QStringLiteral("count")))
        return continuous ? ContinuousPulses : 1;
    if (continuous)
        throw UsageError(QStringLiteral("give either --count or --continuous"));
    return int32_t(UnsignedOption(parser, QStringLiteral("count"), 1, 255));
}

// The bit is checked against PulseOutputBits by ParseBits, and the first bit it returns is the one
// used.
int32_t OutputBit(const QCommandLineParser& parser) {
    const QStringList positionals = Positionals(parser, 1);
    if (positionals.isEmpty())
        throw UsageError(QStringLiteral("pulse needs the bit to send on, 8 to 15"));
    return ParseBits(positionals, PulseOutputBits).front();
}

// Bit, count and timing are all parsed before the card is touched, so a usage error leaves the
// card unwritten.
void RunPulse(const QCommandLineParser& parser, TCliOutput& output) {
    const int32_t bit = OutputBit(parser);
    const int32_t count = Count(parser);
    const TPulseTiming timing = Timing(parser);
    const bool highGoing = parser.isSet(QStringLiteral("high-going"));
    // True when --no-start is given: the bit is programmed but not started.
    const bool autoOutput = parser.isSet(QStringLiteral("no-start"));

    // Port B drives its pins, as the window makes it on opening; a mode-set only when it must
    // change, since it clears every output latch.
    EnsurePortDirection(Reg::Config::PortBInput, false);
    // Programmed only after port B is known to drive its pins.
    SendPulse(bit, count, highGoing, timing.Active, timing.Inactive, autoOutput);

    // The period is the sum of the two sides, up to 2 × 65,535 ticks.
    const int64_t period = int64_t(timing.Active) + timing.Inactive;
    const double duty = double(timing.Active) / double(period);
    const QString direction =
        highGoing ? QStringLiteral("High-Going") : QStringLiteral("Low-Going");
    const QString frequency = PeriodText(period);
    const QString dutyText = DutyText(duty);
    // QString::arg takes at most nine strings in one call, so %10 and %11 are filled by a second
    // call.
    const QString text =
        QStringLiteral("bit %1: %2, %3, %4\n"
                       "active side %5 (%6), inactive side %7 (%8), period %9\n"
                       "frequency %10, duty cycle %11")
            .arg(QString::number(bit), PulseCountText(count), direction,
                 autoOutput ? QStringLiteral("programmed, not started") : QStringLiteral("started"),
                 TicksText(timing.Active), FormatTime(timing.Active / TicksPerSecond),
                 TicksText(timing.Inactive), FormatTime(timing.Inactive / TicksPerSecond),
                 TicksText(period))
            .arg(frequency, dutyText);
    // In JSON, count is null for a continuous train, and "continuous" says which case applies.
    output.Report(text,
                  {{QStringLiteral("bit"), bit},
                   {QStringLiteral("count"), count == ContinuousPulses ? QJsonValue() : count},
                   {QStringLiteral("continuous"), count == ContinuousPulses},
                   {QStringLiteral("highGoing"), highGoing},
                   {QStringLiteral("started"), !autoOutput},
                   {QStringLiteral("activeTicks"), timing.Active},
                   {QStringLiteral("inactiveTicks"), timing.Inactive},
                   {QStringLiteral("periodTicks"), qint64(period)},
                   {QStringLiteral("frequency"), frequency},
                   {QStringLiteral("frequencyHz"), TicksPerSecond / double(period)},
                   {QStringLiteral("duty"), dutyText},
                   {QStringLiteral("dutyRatio"), duty}});
}

// These names must match those read with isSet and value above; options without a value name are
// plain flags.
void AddPulseOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("count"), QStringLiteral("Send N pulses, 1 to 255 (default 1)."),
         QStringLiteral("N")},
        {QStringLiteral("continuous"), QStringLiteral("Send a continuous train (PWM).")},
        {QStringLiteral("high-going"),
         QStringLiteral("Pulses go high (default: low-going, as the window starts).")},
        {QStringLiteral("freq"),
         QStringLiteral("Frequency, 1.91kHz to 62.5MHz, rounded to a whole period of ticks; "
                        "beyond is refused (default 500kHz)."),
         QStringLiteral("F")},
        {QStringLiteral("duty"), QStringLiteral("Duty cycle, as 50% (default 50%)."),
         QStringLiteral("D")},
        {QStringLiteral("active"),
         QStringLiteral("Active side, 8ns to 524us, rounded to whole 8-ns ticks; beyond is "
                        "refused (default 1us)."),
         QStringLiteral("T")},
        {QStringLiteral("inactive"), QStringLiteral("Inactive side, as --active (default 1us)."),
         QStringLiteral("T")},
        {QStringLiteral("no-start"),
         QStringLiteral("Program the bit without starting it (auto output pulse).")},
    });
}

} // namespace

TCommand PulseCommand() {
    return {
        "pulse", "BIT",    "Send pulses on a bit of port B (8 to 15), as the pulse output window",
        true,    RunPulse, AddPulseOptions};
}
