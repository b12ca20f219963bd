/*
 * Turns what the card measured into readout texts: tick counts become times or frequencies through
 * TicksPerSecond, duty cycles become whole percentages rounded ties-to-even in integers, and a
 * wait's end code becomes a word or a hexadecimal error.
 */
#include "ReadoutTexts.h"

#include "EngineeringFormat.h"
#include "ExtendedRounding.h"
#include "LastError.h"
#include "RegisterMap.h"

namespace {
const QString NoValue = QStringLiteral("\u2014\u2014");
} // namespace

QString NoValueText() {
    return NoValue;
}

QString HighLowText(uint16_t highTicks, uint16_t lowTicks) {
    return HighLowText(FormatTime(highTicks / TicksPerSecond),
                       FormatTime(lowTicks / TicksPerSecond));
}

QString HighLowText(const QString& high, const QString& low) {
    return high + QStringLiteral(" / ") + low;
}

QString DutyCycleText(uint16_t activeCount, uint16_t inactiveCount) {
    // Both counts zero would make a zero denominator.
    if (activeCount == 0 && inactiveCount == 0)
        return NoValue;
    const int64_t percent =
        RoundQuotientHalfEven(uint64_t(activeCount) * 100, uint64_t(activeCount) + inactiveCount);
    return QString::number(percent) + QLatin1Char('%');
}

QString FrequencyText(uint32_t periodTicks) {
    // A zero period has no frequency and would divide by zero.
    return periodTicks == 0 ? NoValue : FormatFrequency(TicksPerSecond / periodTicks);
}

QString PulseReadoutText(const TBitMeasurement& measured, bool highLow) {
    return highLow ? HighLowText(measured.High, measured.Low)
                   : DutyCycleText(measured.High, measured.Low);
}

QString TicksText(int64_t ticks) {
    return QStringLiteral("%1 tick%2").arg(ticks).arg(ticks == 1 ? "" : "s");
}

QString WaitEndText(uint32_t code) {
    if (code == ERROR_OPERATION_ABORTED)
        return QStringLiteral("Aborted");
    return QStringLiteral("Error ") + QString::number(code, 16).toUpper();
}
