/*
 * Each operation reads and writes registers of the card numbered CardNum through
 * RelInPort/RelOutPort calls, with offsets from Reg. Direction changes read PortConfig, modify it
 * and write it back. Pulse outputs are programmed block by block, with PulseStart written last to
 * launch or stop them. GeneratorsThatMayRun reads the same registers back.
 */
#include "CardOperations.h"

#include "CardTable.h"
#include "RegisterMap.h"
#include "Zarvik.h"

namespace {
// Input sets the direction bits and output clears them: config 0x90 with direction 0x10 as output
// gives 0x80.
uint8_t WithDirection(uint8_t config, uint8_t direction, bool input) {
    return input ? uint8_t(config | direction) : uint8_t(config & ~direction);
}
} // namespace

void SetPortDirection(uint8_t direction, bool input) {
    const uint8_t config = RelInPortB(CardNum, Reg::PortConfig);
    RelOutPortB(CardNum, Reg::PortConfig, WithDirection(config, direction, input));
}

void EnsurePortDirection(uint8_t direction, bool input) {
    const uint8_t config = RelInPortB(CardNum, Reg::PortConfig);
    const uint8_t wanted = WithDirection(config, direction, input);
    if (wanted != config)
        RelOutPortB(CardNum, Reg::PortConfig, wanted);
}

void SendPulse(int32_t bit, int32_t count, bool highGoing, uint16_t activeTicks,
               uint16_t inactiveTicks, bool autoOutput) {
    if (bit < Reg::FirstPulseOutputBit || bit >= Reg::FirstPulseOutputBit + Reg::PulseOutputBits)
        return; // not a pulse output: no bit block to program
    const auto block = uint32_t(bit);
    uint8_t control = highGoing ? Reg::OutCtl::HighGoing : 0;
    // A continuous train sets the Continuous flag and leaves BitCount as it was; any other count
    // is written there first.
    if (count == ContinuousPulses)
        control |= Reg::OutCtl::Continuous;
    else
        RelOutPortB(CardNum, Reg::BitReg(block, Reg::BitCount), uint8_t(count));
    RelOutPortB(CardNum, Reg::BitReg(block, Reg::BitOutCtl), control);
    RelOutPort(CardNum, Reg::BitReg(block, Reg::BitActiveTime), activeTicks);
    RelOutPort(CardNum, Reg::BitReg(block, Reg::BitInactiveTime), inactiveTicks);
    // Writing the block's mask to PulseStart launches it; with autoOutput the block is programmed
    // but not started here.
    if (!autoOutput)
        RelOutPortL(CardNum, Reg::PulseStart, Reg::PulseStartMask(block));
}

void StopPulses(uint32_t bits) {
    for (int bit = Reg::FirstPulseOutputBit; bit < Reg::FirstPulseOutputBit + Reg::PulseOutputBits;
         ++bit) {
        // Only pulse-output bits named in `bits` get count and control zeroed; the whole value
        // then goes to PulseStart, which starts them with count 0.
        if ((bits & Reg::PulseStartMask(uint32_t(bit))) == 0)
            continue;
        RelOutPortB(CardNum, Reg::BitReg(uint32_t(bit), Reg::BitCount), 0);
        RelOutPortB(CardNum, Reg::BitReg(uint32_t(bit), Reg::BitOutCtl), 0);
    }
    RelOutPortL(CardNum, Reg::PulseStart, bits);
}

uint32_t GeneratorsThatMayRun() {
    // Only generators named in the last PulseStart value read back can be running; the others are
    // skipped without further reads.
    const uint32_t lastStart = RelInPortL(CardNum, Reg::PulseStart);
    uint32_t running = 0;
    for (int bit = Reg::FirstPulseOutputBit; bit < Reg::FirstPulseOutputBit + Reg::PulseOutputBits;
         ++bit) {
        const uint32_t mask = Reg::PulseStartMask(uint32_t(bit));
        if ((lastStart & mask) == 0)
            continue;
        const uint8_t control = RelInPortB(CardNum, Reg::BitReg(uint32_t(bit), Reg::BitOutCtl));
        const uint8_t count = RelInPortB(CardNum, Reg::BitReg(uint32_t(bit), Reg::BitCount));
        if (GeneratorMayRun(true, control, count))
            running |= mask;
    }
    return running;
}

TBitMeasurement ReadBitMeasurement(int bit, bool highLow) {
    const auto block = uint32_t(bit);
    TBitMeasurement measured;
    // highLow picks the active and inactive time registers, otherwise the PWM ones.
    measured.Period = RelInPortL(CardNum, Reg::BitReg(block, Reg::BitPeriod));
    measured.Low = RelInPort(
        CardNum, Reg::BitReg(block, highLow ? Reg::BitInactiveTime : Reg::BitPwmInactive));
    measured.High =
        RelInPort(CardNum, Reg::BitReg(block, highLow ? Reg::BitActiveTime : Reg::BitPwmActive));
    return measured;
}

void WriteBitEvents(uint8_t eventCfg, uint8_t count) {
    for (uint32_t bit = 0; bit < uint32_t(Reg::DioBitCount); ++bit) {
        RelOutPortB(CardNum, Reg::BitReg(bit, Reg::BitEventCfg), eventCfg);
        RelOutPortB(CardNum, Reg::BitReg(bit, Reg::BitCount), count);
    }
}

TPortBytes ReadPortBlock() {
    // One 32-bit read, split lowest byte first: 0x04030201 gives PortA 0x01, PortB 0x02, PortC
    // 0x03 and PortConfig 0x04.
    const uint32_t block = RelInPortL(CardNum, Reg::PortBlock);
    TPortBytes bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(block >> (8 * i));
    return bytes;
}
