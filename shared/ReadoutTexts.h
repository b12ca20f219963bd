#pragma once

// The texts in which the windows, and the command-line program after them, show what the card
// measured and how an interrupt wait ended.

#include "CardOperations.h"

#include <QString>

#include <cstdint>

// "——", where there is nothing to show.
QString NoValueText();
QString HighLowText(uint16_t highTicks, uint16_t lowTicks);
// The same from the two times' texts.
QString HighLowText(const QString& high, const QString& low);
QString DutyCycleText(uint16_t activeCount, uint16_t inactiveCount);
QString FrequencyText(uint32_t periodTicks);
// The pulse readout of a measured bit: high / low times, or the duty cycle in PWM mode.
QString PulseReadoutText(const TBitMeasurement& measured, bool highLow);

// A count of ticks: "1 tick", "125 ticks".
QString TicksText(int64_t ticks);

// How a wait for interrupts ended: "Aborted" for a stop, else "Error " and the code in hexadecimal.
QString WaitEndText(uint32_t code);
