#pragma once

#include "CardFaults.h"
#include "Signal.h"

#include <array>
#include <cstdint>
#include <optional>

namespace ZarvikSim {

// The registers and pins of one card: an 8255 in mode 0 on the port block, pulse generators on
// bits 8..15, pulse measurement on bits 0..7 and latched interrupt sources. Not thread-safe: the
// caller holds the card's lock. Every operation takes the present time and first brings the pins
// up to it, so all timing is computed, not clocked. A plain block of memory without pointers, so
// that programs can share one card in a file they all map.
// Bytes written beyond the bit blocks, where the card has no registers: up to Capacity offsets
// read back what was last written there; writes to further offsets are dropped.
class FarRegisters {
public:
    static constexpr uint32_t Capacity = 256;
    uint8_t Get(uint32_t offset) const;
    void Set(uint32_t offset, uint8_t value);

private:
    std::array<uint32_t, Capacity> offsets_{};
    std::array<uint8_t, Capacity> values_{};
    uint32_t used_ = 0;
};

class CardModel {
public:
    static constexpr int Bits = 24;
    // What one interrupt source can hold pending; further events of a full source are lost, as
    // with a card's saturating event counter.
    static constexpr uint32_t MaxPendingPerSource = 255;

    uint32_t Read(uint32_t offset, int bytes, Tick now);
    void Write(uint32_t offset, int bytes, uint32_t value, Tick now);
    // Sets a register byte as it is, without the register's side effects (test set-up).
    void Poke(uint32_t offset, uint8_t value, Tick now);

    // Makes a measurement register of bits 0..7 read `value` instead of what the pin showed
    // (tests).
    void SetMeasurement(int bit, uint32_t reg, uint32_t value);

    // An external level on an input pin, or none to let the wiring drive it again.
    void DrivePin(int bit, std::optional<bool> level, Tick now);
    void SetLoopback(bool on, Tick now);
    // Gives the card's pins and cable these faults from now on.
    void SetFaults(const CardFaults& faults, Tick now);

    // Interrupts raised from outside the card's sources (tests); not bounded.
    void RaiseInterrupts(uint64_t count) { raised_ += count; }
    uint64_t Pending(Tick now);
    bool TakeInterrupt(Tick now);
    // When the next interrupt from a pin edge falls due, if one will.
    std::optional<Tick> NextInterruptDue(Tick now) const;

private:
    // The last complete cycle seen on a pin, from one rising edge to the next.
    struct PinMeter {
        std::optional<Tick> lastRise;
        std::optional<Tick> lastFall;
        Tick high = 0;
        Tick low = 0;
        Tick period = 0;
        void Edge(Tick at, bool rising);
    };
    // The measurement registers of bits 0..7 that a test can set (five per bit).
    static constexpr int MeasuredOverrides = 8 * 5;
    // Bit sources 0..23, then Reg28.
    static constexpr int Reg28Source = Bits;
    static constexpr int Sources = Bits + 1;

    bool IsOutput(int bit) const;
    bool InterruptEnabled(int bit) const;
    Signal DrivenSignal(int bit) const;
    // The signal on a pin, its faults included; a shorted pin's partner is taken without its
    // own short, which ends the recursion.
    Signal PinSignal(int bit, bool withShort = true) const;
    // What the card or the cable brings to a pin.
    Signal WiredSignal(int bit, bool withShort) const;
    std::array<bool, Bits> LevelsAt(Tick t) const;
    void AdvanceTo(Tick now);
    void FollowPin(int bit, const Signal& signal, Tick now);
    template <class Apply> void Change(Tick now, Apply&& apply);
    void Latch(int source, uint64_t events = 1);
    void DropDisabledSources();
    void OnWrite(uint32_t offset, int bytes, const std::array<uint8_t, 4>& before);
    void StartPulses(uint32_t mask);
    uint8_t ReadByte(uint32_t offset, const std::array<bool, Bits>& levels) const;
    uint32_t MeasuredValue(int bit, uint32_t reg) const;
    uint8_t Mem(uint32_t offset) const;
    uint32_t Read32(uint32_t offset) const;

    void SetMem(uint32_t offset, uint8_t value);

    // Registers up to the last bit block in an array, a bounded number beyond it in a table.
    static constexpr uint32_t DenseSize = 0x1900;
    std::array<uint8_t, DenseSize> dense_{};
    FarRegisters far_;
    uint8_t config_ = 0x9B; // the 8255 starts with every port an input
    std::array<std::optional<PulseTrain>, Bits> generators_;
    std::array<std::optional<bool>, Bits> externalDrive_;
    bool loopback_ = true;
    std::array<PinMeter, Bits> meters_;
    // By bit and measurement register (MeasuredRegisters' order).
    std::array<std::optional<uint32_t>, MeasuredOverrides> measurementOverrides_{};
    std::array<uint32_t, Sources> pending_{};
    uint64_t raised_ = 0;
    Tick time_ = 0;
    // The card's, so that every program sharing it sees them.
    CardFaults faults_;
};

} // namespace ZarvikSim
