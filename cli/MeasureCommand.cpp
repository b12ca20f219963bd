// measure: the pulse input window's readouts of bits 0..7, once or every 100 ms.

#include "BitNames.h"
#include "CardOperations.h"
#include "Commands.h"
#include "EngineeringFormat.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "StopSignal.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr std::chrono::milliseconds PollInterval{100}; // the window's poll

std::vector<int> Bits(const QCommandLineParser& parser) {
    std::vector<int> bits = ParseBits(parser.positionalArguments(), MeasuredBits);
    if (bits.empty())
        for (int bit = 0; bit < Reg::MeasuredBits; ++bit)
            bits.push_back(bit);
    return bits;
}

// What a register holds when the measurement no longer fits it.
constexpr uint16_t SaturatedSide = std::numeric_limits<uint16_t>::max();
constexpr uint32_t SaturatedPeriod = std::numeric_limits<uint32_t>::max();
const QString AtLeast = QStringLiteral("\u2265");
const QString AtMost = QStringLiteral("\u2264");

QString SideText(uint16_t ticks) {
    const QString text = FormatTime(ticks / TicksPerSecond);
    return ticks == SaturatedSide ? AtLeast + text : text;
}

// The window's texts; "——" until a complete cycle was seen, and a side or period that filled its
// register marked as a bound (≥524µs, ≤0.0291Hz).
QString PulseText(const TBitMeasurement& measured, bool highLow) {
    if (measured.Period == 0)
        return NoValueText();
    if (!highLow)
        return PulseReadoutText(measured, highLow);
    return HighLowText(SideText(measured.High), SideText(measured.Low));
}

QString PeriodFrequencyText(uint32_t period) {
    const QString text = FrequencyText(period);
    return period == SaturatedPeriod ? AtMost + text : text;
}

QJsonArray Saturated(const TBitMeasurement& measured, bool highLow) {
    QJsonArray names;
    if (highLow && measured.High == SaturatedSide)
        names.append(QStringLiteral("highTicks"));
    if (highLow && measured.Low == SaturatedSide)
        names.append(QStringLiteral("lowTicks"));
    if (measured.Period == SaturatedPeriod)
        names.append(QStringLiteral("periodTicks"));
    return names;
}

// The readings as numbers beside the texts, as pulse --json gives them: seconds, hertz and the
// duty as a ratio; null where no complete cycle was seen.
void AddReadingValues(QJsonObject& reading, const TBitMeasurement& measured, bool highLow) {
    const bool seen = measured.Period != 0;
    const double sides = double(measured.High) + measured.Low;
    const auto value = [seen](double number) { return seen ? QJsonValue(number) : QJsonValue(); };
    reading[QStringLiteral("periodSeconds")] = value(measured.Period / TicksPerSecond);
    reading[QStringLiteral("frequencyHz")] = value(TicksPerSecond / std::max(measured.Period, 1u));
    reading[QStringLiteral("dutyRatio")] = value(sides > 0 ? measured.High / sides : 0);
    if (highLow) {
        reading[QStringLiteral("highSeconds")] = value(measured.High / TicksPerSecond);
        reading[QStringLiteral("lowSeconds")] = value(measured.Low / TicksPerSecond);
    }
}

void ReportReadings(const std::vector<int>& bits, bool highLow, TCliOutput& output) {
    QStringList lines;
    QJsonArray readings;
    for (const int bit : bits) {
        const TBitMeasurement measured = ReadBitMeasurement(bit, highLow);
        const QString pulse = PulseText(measured, highLow);
        const QString frequency = PeriodFrequencyText(measured.Period);
        lines << QStringLiteral("Bit %1  %2  %3").arg(bit).arg(pulse, frequency);
        QJsonObject reading{
            {QStringLiteral("bit"), bit},
            {QStringLiteral("pulse"), pulse},
            {QStringLiteral("frequency"), frequency},
            {highLow ? QStringLiteral("highTicks") : QStringLiteral("activeCount"), measured.High},
            {highLow ? QStringLiteral("lowTicks") : QStringLiteral("inactiveCount"), measured.Low},
            {QStringLiteral("periodTicks"), qint64(measured.Period)},
            {QStringLiteral("saturated"), Saturated(measured, highLow)}};
        AddReadingValues(reading, measured, highLow);
        readings.append(reading);
    }
    output.Report(lines.join(QLatin1Char('\n')), {{QStringLiteral("bits"), readings}});
}

void RunMeasure(const QCommandLineParser& parser, TCliOutput& output) {
    const std::vector<int> bits = Bits(parser);
    const bool highLow = !parser.isSet(QStringLiteral("pwm"));
    // The readings fall due on one schedule from the start, however long each takes.
    const auto start = TStopSignal::TClock::now();
    std::optional<TStopSignal::TClock::time_point> end;
    if (parser.isSet(QStringLiteral("watch")))
        end = start + DurationOption(parser, QStringLiteral("watch"));
    // Port A's pins are measured, not driven, as the window makes it on opening; a mode-set only
    // when it must change, since it clears every output latch.
    EnsurePortDirection(Reg::Config::PortAInput, true);
    ReportReadings(bits, highLow, output);
    if (!end)
        return;
    TStopSignal stop;
    for (auto next = start + PollInterval; next <= *end; next += PollInterval) {
        stop.Wait(next);
        if (stop.Signalled())
            return;
        ReportReadings(bits, highLow, output);
    }
}

void AddMeasureOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("pwm"), QStringLiteral("Show the duty cycle instead of high / low times.")},
        {QStringLiteral("watch"),
         QStringLiteral("Read at once and again every 100 ms for this long (seconds, or a time "
                        "such as 500ms); Ctrl+C ends it."),
         QStringLiteral("SECONDS")},
    });
}

} // namespace

TCommand MeasureCommand() {
    return {"measure",
            "[BIT...]",
            "Show what bits 0 to 7 measure, as the pulse input window (all bits by default)",
            true,
            RunMeasure,
            AddMeasureOptions};
}
