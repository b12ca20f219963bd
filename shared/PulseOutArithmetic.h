#pragma once

// The pulse output window's arithmetic: periods, duty positions and texts, tick spacings.

#include <QString>

#include <cstdint>

inline constexpr int32_t FreqTrackTop = 65'536; // the period of FreqTrack's position 0

// The period in ticks that a FreqTrack position stands for: 65,536 (position 0) down to 2.
constexpr int32_t PeriodTicks(int32_t freqPosition) {
    return FreqTrackTop - freqPosition;
}
// The duty position that keeps `dutyRatio` of a period: period × ratio in extended precision,
// rounded half to even.
int32_t DutyPosition(int32_t period, double dutyRatio);
// Tick spacing and page size of the duty track: a tenth of the period, rounded half to even.
int32_t DutyStep(int32_t period);
// The share of the period that a duty position stands for.
double DutyShare(int32_t position, int32_t min, int32_t max);
// A duty share as a percentage with at most two decimals: 0.5 → "50", 1/3 → "33.33".
QString DutyPercentText(double share);
// The inactive side of a period, modulo 65,536 as the 16-bit register takes it.
uint16_t InactiveTicks(int32_t period, uint16_t activeTicks);
// "PWM" for 256 (a continuous train), else "1 Pulse", "2 Pulses" ...
QString PulseCountText(int32_t count);
// The captions that change with their tracks, "&" marking the accelerator.
QString FrequencyCaption(int32_t freqPosition);
QString DutyCaption(double share);
QString ActiveSideCaption(int32_t ticks);
QString InactiveSideCaption(int32_t ticks);
