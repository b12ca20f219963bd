#pragma once

// What the windows and the command-line program do to the selected card (CardNum), each in one
// place so that both write exactly the same registers.

#include "RegisterMap.h"

#include <array>
#include <cstdint>

// Makes the port or half that a PortConfig direction bit governs an input or an output: reads
// PortConfig and writes it back with that bit changed.
void SetPortDirection(uint8_t direction, bool input);
// The same, but writing nothing when the port already has that direction: every mode-set clears
// the output latches.
void EnsurePortDirection(uint8_t direction, bool input);

// The pulse count that sends a continuous train.
inline constexpr int32_t ContinuousPulses = 256;

// Programs the bit block of `bit` (8..15) and, unless `autoOutput`, starts it. A count of
// ContinuousPulses sends a continuous train.
void SendPulse(int32_t bit, int32_t count, bool highGoing, uint16_t activeTicks,
               uint16_t inactiveTicks, bool autoOutput);

// Stops the generators of the DIO bits set in `bits` (as in a PulseStart value): each is started
// with a count of 0, and its pin follows the port latch again.
void StopPulses(uint32_t bits);

// Whether a pulse output's generator may be driving its pin, from what its registers read back:
// named by the last PulseStart (`started`) and not stopped since (a count of 0 without
// Continuous). No register tells whether a counted burst has ended, so one that has still counts.
constexpr bool GeneratorMayRun(bool started, uint8_t outCtl, uint8_t count) {
    return started && ((outCtl & Reg::OutCtl::Continuous) != 0 || count != 0);
}

// The pulse outputs (as in a PulseStart value) whose generator may be driving their pin.
uint32_t GeneratorsThatMayRun();

// What the card measured on one of bits 0..7: high and low ticks (or active and inactive counts
// in PWM mode) and the period.
struct TBitMeasurement {
    uint32_t Period = 0;
    uint16_t Low = 0;
    uint16_t High = 0;
};
// Reads period, low and high of `bit`, in that order.
TBitMeasurement ReadBitMeasurement(int bit, bool highLow);

// Writes the event configuration and count registers of all 24 bits.
void WriteBitEvents(uint8_t eventCfg, uint8_t count);

// The port block read at once: PortA, PortB, PortC, PortConfig.
using TPortBytes = std::array<uint8_t, 4>;
TPortBytes ReadPortBlock();
// A port byte with one of its bits switched.
constexpr uint8_t SwitchedBit(uint8_t portByte, int bitInPort, bool high) {
    const auto mask = uint8_t(1u << bitInPort);
    return high ? uint8_t(portByte | mask) : uint8_t(portByte & ~mask);
}
