/*
 * Turns what the self-test wrote and read into per-bit texts. DiagnoseLevels judges each wire
 * twice with a TSideDiagnosis: once on the output side, comparing read-back outputs with what was
 * written, and once on the input side, comparing inputs with the output levels read. Each side
 * tries explanations in a fixed order (right, stuck, crossed, shorted, reading a neighbour) and
 * falls back to the first sample that differs. TSideDiagnosis holds references to the samples and
 * the side, so both must outlive it. DiagnoseTrain and DiagnoseInterrupts each report only the
 * first mismatch they find.
 */
#include "SelftestDiagnosis.h"

#include "ReadoutTexts.h"

#include <functional>
#include <optional>

namespace {

constexpr int WireCount = int(Wires.size());
// With the 12 wires of Wires this is 0x0FFF. Patterns are uint16_t, so at most 16 wires fit.
constexpr uint16_t AllWires = (1u << WireCount) - 1;

bool Bit(uint16_t pattern, int wire) {
    return (pattern >> wire) & 1;
}

// One side of the cable: per pattern, the level each wire should have and the level read.
struct TSide {
    std::function<uint16_t(const TLevelSample&)> Expected;
    std::function<uint16_t(const TLevelSample&)> Read;
    // Gives the card bit number that a wire's findings are reported under: the wire's Output or
    // its Input.
    int (*BitOf)(int wire);
};

class TSideDiagnosis {
public:
    TSideDiagnosis(const std::vector<TLevelSample>& samples, const TSide& side)
        : samples_(samples)
        , side_(side) {}

    // Order decides the wording. A wire that reads one level throughout is "stuck" before it is
    // tested for crossing or shorting. Crossing is tested before shorting, so a swapped pair is
    // named as a pair.
    QString Diagnose(int wire) const {
        if (ReadsAlways(wire, [&](const TLevelSample& s) { return Expected(s, wire); }))
            return {};
        if (const auto level = StuckLevel(wire))
            return QStringLiteral("stuck at %1").arg(*level);
        for (int other = 0; other < WireCount; ++other) {
            // The smaller bit number goes first, so both wires of a crossed pair give the same
            // text.
            if (other != wire && IsCrossedWith(wire, other))
                return QStringLiteral("bit %1 and bit %2 crossed")
                    .arg(std::min(Name(wire), Name(other)))
                    .arg(std::max(Name(wire), Name(other)));
        }
        for (int other = 0; other < WireCount; ++other) {
            // A short reads high only where both this wire and the other were driven high, as a
            // wired AND.
            if (other != wire && ReadsAlways(wire, [&](const TLevelSample& s) {
                    return Expected(s, wire) && Expected(s, other);
                }))
                return QStringLiteral("shorted to bit %1").arg(Name(other));
        }
        // The neighbour index may be -1 or WireCount. SameGroup rejects those, and it also rejects
        // pairs that straddle the two rows.
        for (const int neighbour : {wire - 1, wire + 1})
            if (SameGroup(wire, neighbour) &&
                ReadsAlways(wire, [&](const TLevelSample& s) { return Expected(s, neighbour); }))
                return QStringLiteral("no connection (reads its neighbour's level)");
        // Reached when no pattern explains the readings.
        return FirstWrongLevel(wire);
    }

    int Name(int wire) const { return side_.BitOf(wire); }

private:
    bool Expected(const TLevelSample& sample, int wire) const {
        return Bit(side_.Expected(sample), wire);
    }
    bool Read(const TLevelSample& sample, int wire) const { return Bit(side_.Read(sample), wire); }

    // True only if every sample matches. With no samples it is true for every wire, so every wire
    // comes out right.
    bool ReadsAlways(int wire, const std::function<bool(const TLevelSample&)>& level) const {
        for (const TLevelSample& sample : samples_)
            if (Read(sample, wire) != level(sample))
                return false;
        return true;
    }

    std::optional<int> StuckLevel(int wire) const {
        // Level 0 is tried first.
        for (const int level : {0, 1})
            if (ReadsAlways(wire, [&](const TLevelSample&) { return level == 1; }))
                return level;
        return std::nullopt;
    }

    bool IsCrossedWith(int wire, int other) const {
        return ReadsAlways(wire, [&](const TLevelSample& s) { return Expected(s, other); }) &&
               ReadsAlways(other, [&](const TLevelSample& s) { return Expected(s, wire); });
    }

    // Port A/B wires and port C wires lie in two separate rows.
    static bool SameGroup(int wire, int other) {
        constexpr int PortWires = 8;
        // Wires 0-7 run from port B to port A and wires 8-11 from port C high to port C low. Wires
        // 7 and 8 have adjacent indices but are not neighbours.
        return other >= 0 && other < WireCount && (wire < PortWires) == (other < PortWires);
    }

    QString FirstWrongLevel(int wire) const {
        // Written is printed as three zero-padded hex digits: a pattern of 0x005 shows as "005h".
        for (const TLevelSample& sample : samples_)
            if (Read(sample, wire) != Expected(sample, wire))
                return QStringLiteral("reads %1 where %2 was expected (outputs written %3h)")
                    .arg(int(Read(sample, wire)))
                    .arg(int(Expected(sample, wire)))
                    .arg(sample.Written, 3, 16, QLatin1Char('0'));
        return {};
    }

    const std::vector<TLevelSample>& samples_;
    const TSide& side_;
};

} // namespace

// 12 walking ones, then 12 walking zeros, then 4 byte patterns: 28 in all.
std::vector<uint16_t> LevelPatterns() {
    std::vector<uint16_t> patterns;
    for (int wire = 0; wire < WireCount; ++wire)
        patterns.push_back(uint16_t(1u << wire));
    for (int wire = 0; wire < WireCount; ++wire)
        patterns.push_back(uint16_t(AllWires & ~(1u << wire)));
    for (const unsigned byte : {0x00u, 0xFFu, 0x55u, 0xAAu})
        patterns.push_back(uint16_t(byte | (byte >> 4) << 8));
    return patterns;
}

TBitFindings DiagnoseLevels(const std::vector<TLevelSample>& samples) {
    const TSide outputs{[](const TLevelSample& s) { return s.Written; },
                        [](const TLevelSample& s) { return s.OutputsRead; },
                        [](int wire) { return Wires[wire].Output; }};
    // Inputs are measured against OutputsRead rather than Written. If output bit 9 reads stuck at
    // 0, input bit 1 still matches what bit 9 shows, so only bit 9 is blamed.
    const TSide inputs{[](const TLevelSample& s) { return s.OutputsRead; },
                       [](const TLevelSample& s) { return s.InputsRead; },
                       [](int wire) { return Wires[wire].Input; }};
    TBitFindings findings;
    for (const TSide* side : {&outputs, &inputs}) {
        const TSideDiagnosis diagnosis(samples, *side);
        for (int wire = 0; wire < WireCount; ++wire)
            findings[diagnosis.Name(wire)] = diagnosis.Diagnose(wire);
    }
    return findings;
}

QString DiagnoseTrain(const TTrainReading& reading) {
    const TBitMeasurement& measured = reading.Measured;
    // Summed in 32 bits so that 65535 + 65535 = 131070 does not wrap.
    const uint32_t period = uint32_t(reading.ActiveTicks) + reading.InactiveTicks;
    // A zero period is taken to mean nothing was measured.
    if (measured.Period == 0)
        return QStringLiteral("no pulses");
    if (measured.High != reading.ActiveTicks)
        return QStringLiteral("pulses %1 long where %2 was sent")
            .arg(TicksText(measured.High))
            .arg(reading.ActiveTicks);
    if (measured.Low != reading.InactiveTicks)
        return QStringLiteral("gaps %1 long where %2 was sent")
            .arg(TicksText(measured.Low))
            .arg(reading.InactiveTicks);
    if (measured.Period != period)
        return QStringLiteral("a period of %1 where %2 was sent")
            .arg(TicksText(measured.Period))
            .arg(period);
    return {};
}

// The wording follows the counts: counted 1 and sent 5 give "1 interrupt where 5 were expected".
QString DiagnoseInterrupts(uint64_t counted, uint64_t sent) {
    if (counted == sent)
        return {};
    if (counted == 0)
        return QStringLiteral("no interrupt");
    return QStringLiteral("%1 interrupt%2 where %3 %4 expected")
        .arg(counted)
        .arg(counted == 1 ? "" : "s")
        .arg(sent)
        .arg(sent == 1 ? "was" : "were");
}
