#pragma once

// The pulse output window's period and duty arithmetic, in numbers alone.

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
// The inactive side of a period, modulo 65,536 as the 16-bit register takes it.
uint16_t InactiveTicks(int32_t period, uint16_t activeTicks);
