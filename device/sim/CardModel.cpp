/*
 * Simulates the card's registers, pins and interrupts as trivially copyable data, which lets a
 * card be placed in a shared file. Time moves only when a caller passes a tick: AdvanceTo follows
 * generator-driven pins from time_ to that tick, latching their rising edges as interrupts and
 * feeding the pin meters. Change wraps every other mutation by comparing pin levels before and
 * after it. Register reads sample pin levels at time_ and derive the measurement registers from
 * the meters, while writes go through OnWrite for the port control word, the Reg28 trigger and
 * PulseStart. Waiting code takes interrupts with TakeInterrupt and learns when to wake from
 * NextInterruptDue.
 */
#include "CardModel.h"

#include "PinFaultSignals.h"
#include "RegisterMap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <type_traits>

namespace ZarvikSim {
namespace {

constexpr int MeasuredBits = Reg::MeasuredBits;

// One measured register of a bit block: its offset within the block and how many bytes it spans,
// so ReadByte can map a byte read onto the register's value.
struct MeasuredRegister {
    uint32_t offset;
    uint32_t width;
};
// The five measured registers in the order OverrideIndex numbers them; the 16-bit times and
// duty-cycle counts span 2 bytes, the period 4.
constexpr MeasuredRegister MeasuredRegisters[] = {
    {Reg::BitInactiveTime, 2}, {Reg::BitActiveTime, 2}, {Reg::BitPwmInactive, 2},
    {Reg::BitPwmActive, 2},    {Reg::BitPeriod, 4},
};
constexpr int RegistersPerBit = int(std::size(MeasuredRegisters));

// Where a test's value for a measurement register is kept, if it is one.
std::optional<size_t> OverrideIndex(int bit, uint32_t reg) {
    // Overrides are laid out bit by bit, five per bit: bit 2's BitPwmInactive (index 2) lands at
    // 2*5+2 = 12.
    for (int index = 0; index < RegistersPerBit; ++index)
        if (MeasuredRegisters[index].offset == reg)
            return size_t(bit * RegistersPerBit + index);
    // Only an exact register offset matches; an offset inside a register's bytes gets no slot.
    return std::nullopt;
}

uint8_t ByteOf(uint32_t value, uint32_t index) {
    return uint8_t(value >> (8 * index));
}

// Clamps a tick count to a register's range: a low time of 70000 ticks reads as 0xFFFF.
uint32_t Saturate(Tick value, uint32_t limit) {
    return uint32_t(std::min<Tick>(value, limit));
}

// One side of the last cycle for the duty-cycle registers: both sides scaled down together when
// either exceeds 16 bits, so their proportion stays as measured.
uint32_t PwmCount(Tick side, Tick otherSide) {
    constexpr Tick Max16 = 0xFFFF;
    const Tick larger = std::max(side, otherSide);
    if (larger <= Max16)
        return uint32_t(side);
    // Sides of 100000 and 50000 ticks read as 65535 and 32768 (lround of 32767.5).
    return uint32_t(std::lround(double(side) * double(Max16) / double(larger)));
}

} // namespace

// Board may hold a card's model in a shared file, which needs the model to be trivially copyable;
// adding a member such as a std::vector would fail this check.
static_assert(std::is_trivially_copyable_v<CardModel>, "a card must fit a shared mapping");

// A fixed-capacity list of registers beyond the dense array; an offset never stored reads as 0.
uint8_t FarRegisters::Get(uint32_t offset) const {
    const auto end = offsets_.begin() + used_;
    const auto found = std::find(offsets_.begin(), end, offset);
    return found == end ? 0 : values_[size_t(found - offsets_.begin())];
}

// A new offset takes the next free entry; once all Capacity entries are used, writes to further
// new offsets are dropped and those offsets keep reading 0.
void FarRegisters::Set(uint32_t offset, uint8_t value) {
    const auto end = offsets_.begin() + used_;
    const size_t index = size_t(std::find(offsets_.begin(), end, offset) - offsets_.begin());
    if (index == used_) {
        if (used_ == Capacity)
            return;
        offsets_[used_++] = offset;
    }
    values_[index] = value;
}

// A fall only notes its time; a rise that follows a rise and a later fall closes a cycle. Rise at
// 100, fall at 130, rise at 200 gives high 30, low 70, period 100; a rise with no fall since the
// last rise keeps the previous figures.
void CardModel::PinMeter::Edge(Tick at, bool rising) {
    if (!rising) {
        lastFall = at;
        return;
    }
    if (lastRise && lastFall && *lastFall > *lastRise) {
        high = *lastFall - *lastRise;
        low = at - *lastFall;
        period = at - *lastRise;
    }
    lastRise = at;
    // Clearing the fall means a second rise in a row closes no cycle.
    lastFall.reset();
}

bool CardModel::IsOutput(int bit) const {
    return !Reg::Config::IsInput(config_, uint32_t(bit));
}

// A bit is an interrupt source only when it is an input, its event register holds exactly
// BitEventEnable and no fault silences the pin.
bool CardModel::InterruptEnabled(int bit) const {
    return !IsOutput(bit) && Mem(Reg::BitReg(bit, Reg::BitEventCfg)) == Reg::BitEventEnable &&
           !faults_.pins[bit].silent;
}

// An output pin shows its port latch bit (bit 13 is bit 5 of port B's byte) together with any
// pulse train running on it.
Signal CardModel::DrivenSignal(int bit) const {
    return {((Mem(uint32_t(bit / 8)) >> (bit % 8)) & 1) != 0, generators_[bit]};
}

// A stuck fault overrides everything; otherwise the wired signal is combined with a shorted
// partner by WiredAnd, lower-numbered pin first, and then any stretch fault applies.
Signal CardModel::PinSignal(int bit, bool withShort) const {
    const PinFaults& pin = faults_.pins[bit];
    if (pin.stuck)
        return {*pin.stuck, std::nullopt};
    Signal signal = WiredSignal(bit, withShort);
    if (withShort && pin.shortedTo >= 0) {
        // The partner is read without its own short, so two pins shorted to each other do not
        // recurse without end.
        const Signal partner = PinSignal(pin.shortedTo, false);
        signal = bit < pin.shortedTo ? WiredAnd(signal, partner) : WiredAnd(partner, signal);
    }
    return Stretched(signal, pin.stretch);
}

// An output shows what the card drives; an input takes an external drive first, then the loopback
// source when that source is an output, else an empty Signal.
Signal CardModel::WiredSignal(int bit, bool withShort) const {
    if (IsOutput(bit))
        return DrivenSignal(bit);
    if (externalDrive_[bit])
        return {*externalDrive_[bit], std::nullopt};
    // The loopback cable carries what is on the pins of port B and port C high.
    const int source = CableSource(faults_, bit);
    if (loopback_ && source >= 0 && IsOutput(source))
        return PinSignal(source, withShort);
    return {};
}

// Samples every pin at one tick, so Change's before/after comparison and port reads work from one
// consistent snapshot.
std::array<bool, CardModel::Bits> CardModel::LevelsAt(Tick t) const {
    std::array<bool, Bits> levels{};
    for (int bit = 0; bit < Bits; ++bit)
        levels[bit] = PinSignal(bit).LevelAt(t);
    return levels;
}

// Time never goes back: a call with a tick at or before time_ changes nothing.
void CardModel::AdvanceTo(Tick now) {
    if (now <= time_)
        return;
    const bool anyTrain = std::any_of(generators_.begin(), generators_.end(),
                                      [](const auto& generator) { return generator.has_value(); });
    // With no generator running nothing is followed and only the time moves.
    if (!anyTrain) {
        time_ = now;
        return;
    }
    // Each pin whose signal carries a train is followed, including an input fed by a generator
    // through the loopback cable.
    for (int bit = 0; bit < Bits; ++bit) {
        const Signal signal = PinSignal(bit);
        if (signal.train)
            FollowPin(bit, signal, now);
    }
    // A finished burst has handed its pin back to the port latch.
    for (auto& generator : generators_)
        if (generator && generator->End() <= now)
            generator.reset();
    time_ = now;
}

// The edges of a generator-driven pin from time_ to now: interrupts and the pin's meter.
void CardModel::FollowPin(int bit, const Signal& signal, Tick now) {
    // EdgesUpTo counts edges up to a tick, so the indexes first..last-1 are the edges that fell
    // after time_ and by now.
    const PulseTrain& train = *signal.train;
    const Tick first = train.EdgesUpTo(time_);
    const Tick last = train.EdgesUpTo(now);
    // When the train ends within this step and the signal hands back, the end counts as one more
    // edge, rising when signal.latch is set.
    const bool handBack = signal.HandsBack() && train.End() > time_ && train.End() <= now;
    if (InterruptEnabled(bit))
        Latch(bit, uint64_t(train.RisingAmong(last) - train.RisingAmong(first)) +
                       (handBack && signal.latch ? 1 : 0));
    // Only the last few edges can make up the last complete cycle.
    constexpr Tick Tail = 4;
    PinMeter& meter = meters_[bit];
    // With more than four edges in the step, the meter's stored rise and fall are stale, so they
    // are cleared and rebuilt from the last four alone: edges 0..9 feed only 6..9.
    if (last - first > Tail) {
        meter.lastRise.reset();
        meter.lastFall.reset();
    }
    for (Tick index = std::max(first, last - Tail); index < last; ++index)
        meter.Edge(train.EdgeTime(index), train.IsRising(index));
    if (handBack)
        meter.Edge(train.End(), signal.latch);
}

// The sum is taken in 64 bits and capped at MaxPendingPerSource, so a long burst cannot wrap the
// 32-bit counter.
void CardModel::Latch(int source, uint64_t events) {
    uint32_t& pending = pending_[size_t(source)];
    pending = uint32_t(std::min<uint64_t>(pending + events, MaxPendingPerSource));
}

// Run after each change, so disabling a bit's events or turning it into an output discards what it
// had pending.
void CardModel::DropDisabledSources() {
    for (int bit = 0; bit < Bits; ++bit)
        if (!InterruptEnabled(bit))
            pending_[size_t(bit)] = 0;
}

// Time is first brought to now so both samples are taken at one tick; each pin whose level changed
// then feeds its meter, and a rise on an enabled input latches one interrupt. An external drive
// taking enabled input bit 3 from low to high latches one interrupt for bit 3.
template <class Apply> void CardModel::Change(Tick now, Apply&& apply) {
    AdvanceTo(now);
    const auto before = LevelsAt(time_);
    apply();
    const auto after = LevelsAt(time_);
    for (int bit = 0; bit < Bits; ++bit) {
        if (before[bit] == after[bit])
            continue;
        meters_[bit].Edge(time_, after[bit]);
        // Enablement is judged after the change is applied, by the state it left behind.
        if (after[bit] && InterruptEnabled(bit))
            Latch(bit);
    }
    DropDisabledSources();
}

// Offsets below DenseSize sit in a plain array; the others go to the sparse FarRegisters list.
uint8_t CardModel::Mem(uint32_t offset) const {
    return offset < DenseSize ? dense_[offset] : far_.Get(offset);
}

void CardModel::SetMem(uint32_t offset, uint8_t value) {
    if (offset < DenseSize)
        dense_[offset] = value;
    else
        far_.Set(offset, value);
}

// Bytes are assembled little-endian from offset upward, with pin levels sampled once and only when
// the read starts at a port: a 4-byte read at 0 returns ports A, B, C and the config byte from one
// snapshot.
uint32_t CardModel::Read(uint32_t offset, int bytes, Tick now) {
    AdvanceTo(now);
    const bool readsPorts = offset < Reg::PortCount;
    const auto levels = readsPorts ? LevelsAt(time_) : std::array<bool, Bits>{};
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(ReadByte(offset + i, levels)) << (8 * i);
    return value;
}

// Port bytes report pin levels rather than latches, so an output under a stuck fault reads back
// the stuck level.
uint8_t CardModel::ReadByte(uint32_t offset, const std::array<bool, Bits>& levels) const {
    if (offset < Reg::PortCount) {
        uint8_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= uint8_t(levels[offset * 8 + i]) << i;
        return value;
    }
    if (offset == Reg::PortConfig)
        return config_;
    // Only the blocks of bits 0..7 hold measured registers: offset 0x225 is bit 1, in-block 0x25,
    // byte 1 of BitActiveTime. Other block offsets fall through to Mem.
    if (offset >= Reg::BitBlockBase && offset < Reg::BitReg(MeasuredBits, 0)) {
        const int bit = int((offset - Reg::BitBlockBase) / Reg::BitBlockSize);
        const uint32_t inBlock = offset - Reg::BitReg(bit, 0);
        for (const MeasuredRegister& reg : MeasuredRegisters)
            if (inBlock >= reg.offset && inBlock < reg.offset + reg.width)
                return ByteOf(MeasuredValue(bit, reg.offset), inBlock - reg.offset);
    }
    return Mem(offset);
}

// Bits outside 0..7 and offsets that are not measured registers are ignored; a later call for the
// same register replaces the earlier value.
void CardModel::SetMeasurement(int bit, uint32_t reg, uint32_t value) {
    static_assert(MeasuredBits * RegistersPerBit == MeasuredOverrides);
    if (bit < 0 || bit >= MeasuredBits)
        return;
    if (const auto index = OverrideIndex(bit, reg))
        measurementOverrides_[*index] = value;
}

uint32_t CardModel::MeasuredValue(int bit, uint32_t reg) const {
    // A value set by a test wins over the meter.
    if (const auto index = OverrideIndex(bit, reg); index && measurementOverrides_[*index])
        return *measurementOverrides_[*index];
    const PinMeter& meter = meters_[bit];
    constexpr uint32_t Max16 = 0xFFFF;
    switch (reg) {
    case Reg::BitInactiveTime:
        return Saturate(meter.low, Max16);
    case Reg::BitActiveTime:
        return Saturate(meter.high, Max16);
    case Reg::BitPwmInactive:
        return PwmCount(meter.low, meter.high);
    case Reg::BitPwmActive:
        return PwmCount(meter.high, meter.low);
    case Reg::BitPeriod:
        // The period register is 32 bits wide, so it saturates only at its maximum.
        return Saturate(meter.period, std::numeric_limits<uint32_t>::max());
    default:
        return 0;
    }
}

// The bytes are stored before OnWrite runs, and both sit inside Change, so a new config or a
// started train is compared against the pin levels from before the write.
void CardModel::Write(uint32_t offset, int bytes, uint32_t value, Tick now) {
    Change(now, [&] {
        std::array<uint8_t, 4> before{};
        for (int i = 0; i < bytes; ++i) {
            before[i] = Mem(offset + i);
            SetMem(offset + i, ByteOf(value, i));
        }
        OnWrite(offset, bytes, before);
    });
}

// before holds the earlier bytes of the written range, indexed from offset.
void CardModel::OnWrite(uint32_t offset, int bytes, const std::array<uint8_t, 4>& before) {
    const auto touches = [&](uint32_t reg) { return reg >= offset && reg < offset + bytes; };
    if (touches(Reg::PortConfig)) {
        const uint8_t control = Mem(Reg::PortConfig);
        // With ModeSet the byte becomes config_ and zeroes all three latches; otherwise bits 1..3
        // pick a port C bit and bit 0 its level, so 0x0B sets bit 5. Reads of PortConfig return
        // config_, so a set/reset byte is stored but never read back.
        if (control & Reg::Config::ModeSet) {
            config_ = control;
            for (uint32_t port = 0; port < Reg::PortCount; ++port)
                SetMem(port, 0); // a mode-set clears the output latches
        } else {
            // Bit set/reset of one port C bit.
            const uint8_t mask = uint8_t(1u << ((control >> 1) & 7));
            SetMem(Reg::PortC,
                   (control & 1) ? (Mem(Reg::PortC) | mask) : (Mem(Reg::PortC) & ~mask));
        }
    }
    // Reg28 raises one interrupt only when a write turns it from 0x00 to 0xFF; writing 0xFF again,
    // or any other value, raises none.
    if (touches(Reg::Reg28) && before[Reg::Reg28 - offset] == 0x00 && Mem(Reg::Reg28) == 0xFF &&
        !faults_.reg28Silent)
        Latch(Reg28Source);
    // Writing any byte of PulseStart starts the bits of its whole 32-bit value, so a byte write at
    // 0x51 also acts on the other three bytes as last stored.
    for (uint32_t reg = Reg::PulseStart; reg < Reg::PulseStart + 4; ++reg)
        if (touches(reg)) {
            StartPulses(Read32(Reg::PulseStart));
            break;
        }
}

uint32_t CardModel::Read32(uint32_t offset) const {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i)
        value |= uint32_t(Mem(offset + i)) << (8 * i);
    return value;
}

void CardModel::StartPulses(uint32_t mask) {
    // Only bits 8..15 have generators; other mask bits are ignored. Each started train begins at
    // time_, with its sides taken from the low 16 bits of the bit's time registers.
    for (int bit = 8; bit < 16; ++bit) {
        if ((mask & Reg::PulseStartMask(bit)) == 0)
            continue;
        const uint8_t control = Mem(Reg::BitReg(bit, Reg::BitOutCtl));
        PulseTrain train;
        train.start = time_;
        // A side of 0 ticks would make no waveform; the generator takes it as 1.
        train.active = std::max<Tick>(Read32(Reg::BitReg(bit, Reg::BitActiveTime)) & 0xFFFF, 1);
        train.inactive = std::max<Tick>(Read32(Reg::BitReg(bit, Reg::BitInactiveTime)) & 0xFFFF, 1);
        train.highGoing = (control & Reg::OutCtl::HighGoing) != 0;
        // Continuous mode is stored as count 0; otherwise the count is the single byte at
        // BitCount.
        train.count =
            (control & Reg::OutCtl::Continuous) ? 0 : Mem(Reg::BitReg(bit, Reg::BitCount));
        // A count of 0 pulses sends nothing and stops what the bit was sending.
        if (train.count == 0 && !(control & Reg::OutCtl::Continuous))
            generators_[bit].reset();
        else
            generators_[bit] = train;
    }
}

// A test's direct byte write: a PortConfig value goes straight to config_ without mode-set or bit
// set/reset handling, and no byte gets OnWrite's Reg28 or PulseStart effects.
void CardModel::Poke(uint32_t offset, uint8_t value, Tick now) {
    Change(now, [&] {
        if (offset == Reg::PortConfig)
            config_ = value;
        else
            SetMem(offset, value);
    });
}

// std::nullopt releases the pin; bits outside 0..Bits-1 are ignored.
void CardModel::DrivePin(int bit, std::optional<bool> level, Tick now) {
    if (bit < 0 || bit >= Bits)
        return;
    Change(now, [&] { externalDrive_[bit] = level; });
}

void CardModel::SetLoopback(bool on, Tick now) {
    Change(now, [&] { loopback_ = on; });
}

// Faults apply through Change, so a stuck level or short that raises an enabled input latches an
// interrupt like any other edge.
void CardModel::SetFaults(const CardFaults& faults, Tick now) {
    Change(now, [&] { faults_ = faults; });
}

// Catches up with time, then adds every source's pending count to raised_.
uint64_t CardModel::Pending(Tick now) {
    AdvanceTo(now);
    return std::accumulate(pending_.begin(), pending_.end(), raised_);
}

// Takes one interrupt: from raised_ first, then from the lowest-numbered source with anything
// pending.
bool CardModel::TakeInterrupt(Tick now) {
    AdvanceTo(now);
    if (raised_ > 0) {
        --raised_;
        return true;
    }
    const auto source = std::find_if(pending_.begin(), pending_.end(),
                                     [](uint32_t pending) { return pending > 0; });
    if (source == pending_.end())
        return false;
    --*source;
    return true;
}

// Returns the earliest tick after now at which an enabled pin's train rises, or its hand-back with
// latch set falls due; a negative next means no further rise. Only trains count, so Wait sleeps
// without a deadline otherwise. The model is not advanced here, so pin signals are those at time_.
std::optional<Tick> CardModel::NextInterruptDue(Tick now) const {
    std::optional<Tick> due;
    for (int bit = 0; bit < Bits; ++bit) {
        const Signal signal = PinSignal(bit);
        if (!signal.train || !InterruptEnabled(bit))
            continue;
        Tick next = signal.train->NextRisingAfter(now);
        const Tick end = signal.train->End();
        if (signal.HandsBack() && signal.latch && end > now && (next < 0 || end < next))
            next = end;
        if (next >= 0 && (!due || next < *due))
            due = next;
    }
    return due;
}

} // namespace ZarvikSim
