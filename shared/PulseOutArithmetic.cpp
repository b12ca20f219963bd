/*
 * Forms the pulse output window's caption texts from track positions, tick counts and duty shares.
 * Ticks are converted through TicksPerSecond, and the resulting times and frequencies go to the
 * engineering formats.
 */
#include "PulseOutArithmetic.h"

#include "CardOperations.h"
#include "EngineeringFormat.h"
#include "ExtendedRounding.h"
#include "RegisterMap.h"

QString DutyPercentText(double share) {
    // Hundredths of a percent, rounded as the x87 rounds the product: 1/3 gives 3333, and 3333 /
    // 100 formatted with 15 digits shows "33.33".
    const int64_t hundredths = RoundProductHalfEven(share, 10'000);
    return FormatGeneral(double(hundredths) / 100, 15);
}

QString PulseCountText(int32_t count) {
    if (count == ContinuousPulses)
        return QStringLiteral("PWM");
    if (count == 1)
        return QStringLiteral("1 Pulse");
    return QStringLiteral("%1 Pulses").arg(count);
}

QString FrequencyCaption(int32_t freqPosition) {
    return QStringLiteral("&Frequency: ") +
           FormatFrequency(TicksPerSecond / PeriodTicks(freqPosition));
}

QString DutyCaption(double share) {
    return QStringLiteral("&Duty Cycle: ") + DutyPercentText(share) + QLatin1Char('%');
}

QString ActiveSideCaption(int32_t ticks) {
    return QStringLiteral("&Active Side: ") + FormatTime(ticks / TicksPerSecond);
}

QString InactiveSideCaption(int32_t ticks) {
    return QStringLiteral("&Inactive Side: ") + FormatTime(ticks / TicksPerSecond);
}
