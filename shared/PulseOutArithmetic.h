#pragma once

// The pulse output window's texts, on its period and duty arithmetic.

#include "DutyArithmetic.h"

#include <QString>

#include <cstdint>

// A duty share as a percentage with at most two decimals: 0.5 → "50", 1/3 → "33.33".
QString DutyPercentText(double share);
// "PWM" for 256 (a continuous train), else "1 Pulse", "2 Pulses" ...
QString PulseCountText(int32_t count);
// The captions that change with their tracks, "&" marking the accelerator.
QString FrequencyCaption(int32_t freqPosition);
QString DutyCaption(double share);
QString ActiveSideCaption(int32_t ticks);
QString InactiveSideCaption(int32_t ticks);
