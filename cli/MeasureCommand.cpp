// measure: the pulse input window's readouts of bits 0..7, once or every 100 ms.

#include "CardOperations.h"
#include "Commands.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "StopSignal.h"
#include "UnitParsing.h"

#include <QJsonArray>

#include <vector>

namespace {

constexpr std::chrono::milliseconds PollInterval{100}; // the window's poll

std::vector<int> Bits(const QCommandLineParser& parser) {
    std::vector<int> bits;
    for (const QString& text : Positionals(parser, Reg::MeasuredBits)) {
        const auto bit = ParseUnsigned(text, Reg::MeasuredBits - 1);
        if (!bit)
            throw UsageError(
                QStringLiteral("bit %1: pulses are measured on bits 0 to 7 (port A)").arg(text));
        bits.push_back(int(*bit));
    }
    if (bits.empty())
        for (int bit = 0; bit < Reg::MeasuredBits; ++bit)
            bits.push_back(bit);
    return bits;
}

void ReportReadings(const std::vector<int>& bits, bool highLow, TCliOutput& output) {
    QStringList lines;
    QJsonArray readings;
    for (const int bit : bits) {
        const TBitMeasurement measured = ReadBitMeasurement(bit, highLow);
        const QString pulse = PulseReadoutText(measured, highLow);
        const QString frequency = FrequencyText(measured.Period);
        lines << QStringLiteral("Bit %1  %2  %3").arg(bit).arg(pulse, frequency);
        readings.append(QJsonObject{
            {QStringLiteral("bit"), bit},
            {QStringLiteral("pulse"), pulse},
            {QStringLiteral("frequency"), frequency},
            {highLow ? QStringLiteral("highTicks") : QStringLiteral("activeCount"), measured.High},
            {highLow ? QStringLiteral("lowTicks") : QStringLiteral("inactiveCount"), measured.Low},
            {QStringLiteral("periodTicks"), qint64(measured.Period)}});
    }
    output.Report(lines.join(QLatin1Char('\n')), {{QStringLiteral("bits"), readings}});
}

void Run(const QCommandLineParser& parser, TCliOutput& output) {
    const std::vector<int> bits = Bits(parser);
    const bool highLow = !parser.isSet(QStringLiteral("pwm"));
    // The readings fall due on one schedule from the start, however long each takes.
    const auto start = TStopSignal::TClock::now();
    std::optional<TStopSignal::TClock::time_point> end;
    if (parser.isSet(QStringLiteral("watch")))
        end = start + DurationOption(parser, QStringLiteral("watch"));
    // As the window does on opening: port A's pins are measured, not driven.
    SetPortDirection(Reg::Config::PortAInput, true);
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

void AddOptions(QCommandLineParser& parser) {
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
            Run,
            AddOptions};
}
