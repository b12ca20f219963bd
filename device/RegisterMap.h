#pragma once

// Register offsets of the card, their values and the tick of its clock.

#include <cstdint>

namespace Reg {

// Card-wide registers (offset from the card's base).
inline constexpr uint32_t PortA = 0x00;
inline constexpr uint32_t PortB = 0x01;
inline constexpr uint32_t PortC = 0x02;
inline constexpr uint32_t PortConfig = 0x03;
inline constexpr uint32_t PortBlock = 0x00; // 32-bit read of PortA..PortConfig, PortA lowest
inline constexpr uint32_t Reg28 = 0x28;
inline constexpr uint32_t Reg30 = 0x30;
inline constexpr uint32_t Reg40 = 0x40;
inline constexpr uint32_t PulseStart = 0x50;
inline constexpr uint32_t Reg60 = 0x60;

// Registers of a bit block (offset within the block of one DIO bit).
inline constexpr uint32_t BitEventCfg = 0x04;
inline constexpr uint32_t BitCount = 0x08;
inline constexpr uint32_t BitOutCtl = 0x10;
inline constexpr uint32_t BitInactiveTime = 0x20;
inline constexpr uint32_t BitActiveTime = 0x24;
inline constexpr uint32_t BitPwmInactive = 0x30;
inline constexpr uint32_t BitPwmActive = 0x34;
inline constexpr uint32_t BitPeriod = 0x40;

inline constexpr int PortCount = 3; // A, B and C at offsets 0..2, eight DIO bits each
inline constexpr int BitsPerPort = 8;
inline constexpr int DioBitCount = 24;
// Pulse measurement on bits 0..7 (port A), pulse generators on bits 8..15 (port B).
inline constexpr int MeasuredBits = 8;
inline constexpr int FirstPulseOutputBit = 8;
inline constexpr int PulseOutputBits = 8;
inline constexpr uint32_t BitBlockBase = 0x100;
inline constexpr uint32_t BitBlockSize = 0x100;

// Address of a bit-block register of DIO bit n (0..23).
constexpr uint32_t BitReg(uint32_t bit, uint32_t regInBlock) {
    return BitBlockBase + bit * BitBlockSize + regInBlock;
}

// PulseStart value that starts the programmed output of DIO bit n (0..31).
constexpr uint32_t PulseStartMask(uint32_t bit) {
    return uint32_t{1} << bit;
}

// PortConfig: the 8255 mode-set control word, both groups in mode 0; a direction bit is 1 for
// input.
namespace Config {
inline constexpr uint8_t ModeSet = 0x80;
inline constexpr uint8_t PortAInput = 0x10;
inline constexpr uint8_t PortCHighInput = 0x08;
inline constexpr uint8_t PortBInput = 0x02;
inline constexpr uint8_t PortCLowInput = 0x01;

// The mode-0 control word for the given directions.
constexpr uint8_t Compose(bool portAInput, bool portBInput, bool portCLowInput,
                          bool portCHighInput) {
    return uint8_t(ModeSet | (portAInput ? PortAInput : 0) | (portBInput ? PortBInput : 0) |
                   (portCLowInput ? PortCLowInput : 0) | (portCHighInput ? PortCHighInput : 0));
}

// The direction bit that governs DIO bit n (0..23).
constexpr uint8_t DirectionMask(uint32_t bit) {
    if (bit < 8)
        return PortAInput;
    if (bit < 16)
        return PortBInput;
    return bit < 20 ? PortCLowInput : PortCHighInput;
}

constexpr bool IsInput(uint8_t config, uint32_t bit) {
    return (config & DirectionMask(bit)) != 0;
}
} // namespace Config

// BitOutCtl: pulse output control of bits 8..15; all other bits are written as 0.
namespace OutCtl {
inline constexpr uint8_t HighGoing = 0x04;
inline constexpr uint8_t Continuous = 0x02;
} // namespace OutCtl

// Values of the event registers.
inline constexpr uint8_t BitEventEnable = 0x82;
inline constexpr uint8_t BitCountEventEnable = 0x02;

} // namespace Reg

// Ticks of the card's 125 MHz clock per second: one tick is 8 ns.
inline constexpr double TicksPerSecond = 125'000'000.0;
