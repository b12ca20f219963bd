// The self-test's conclusions from what was written and read, without a card.

#include "SelftestDiagnosis.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The level patterns are 12 bits wide, one bit per cable wire, and wire w is bit 1 << w.
uint16_t Wire(int wire) {
    return uint16_t(1u << wire);
}
bool Level(uint16_t pattern, int wire) {
    return (pattern & Wire(wire)) != 0;
}
uint16_t WithLevel(uint16_t pattern, int wire, bool level) {
    return level ? uint16_t(pattern | Wire(wire)) : uint16_t(pattern & ~Wire(wire));
}
// A short reads low on both wires unless both are high, so the low level wins.
uint16_t Anded(uint16_t pattern, int a, int b) {
    const bool both = Level(pattern, a) && Level(pattern, b);
    return WithLevel(WithLevel(pattern, a, both), b, both);
}
// Crossed wires swap their levels.
uint16_t Crossed(uint16_t pattern, int a, int b) {
    return WithLevel(WithLevel(pattern, a, Level(pattern, b)), b, Level(pattern, a));
}

// A cable fault as a change of the levels on the output pins and of what reaches the inputs.
struct LevelCase {
    const char* name;
    // outputs maps the written pattern to the levels on the output pins, and inputs maps those
    // levels to what the input pins read.
    std::function<uint16_t(uint16_t written)> outputs;
    std::function<uint16_t(uint16_t onOutputs)> inputs;
    TBitFindings expected; // the bits found wrong
};

uint16_t Same(uint16_t levels) {
    return levels;
}

// Wires 0-7 run from output bits 8-15 to input bits 0-7, and wires 8-11 run from bits 20-23 to
// bits 16-19. So an output fault on wire 3 is named as bit 11, and an input fault on wire 9 is
// named as bit 17.
TEST(SelftestDiagnosis, NamesTheFaultyBitInTheTechniciansWords) {
    // In the last two cases no known fault matches, so the finding names a pattern where the bit
    // went wrong. In 080h only wire 7 is high. 001h is the first pattern, and the flipped wire 5
    // already reads 1 there. Wire 8 copying wire 7 is not taken as an open wire, because the two
    // wires end on different ports.
    const LevelCase cases[] = {
        {"healthy", Same, Same, {}},
        {"output stuck at 1",
         [](uint16_t w) { return WithLevel(w, 3, true); },
         Same,
         {{11, "stuck at 1"}}},
        {"input stuck at 0",
         Same,
         [](uint16_t l) { return WithLevel(l, 3, false); },
         {{3, "stuck at 0"}}},
        {"port C input stuck at 1",
         Same,
         [](uint16_t l) { return WithLevel(l, 9, true); },
         {{17, "stuck at 1"}}},
        {"outputs shorted",
         [](uint16_t w) { return Anded(w, 2, 3); },
         Same,
         {{10, "shorted to bit 11"}, {11, "shorted to bit 10"}}},
        {"inputs of port C shorted",
         Same,
         [](uint16_t l) { return Anded(l, 8, 11); },
         {{16, "shorted to bit 19"}, {19, "shorted to bit 16"}}},
        {"open wire reads the one below",
         Same,
         [](uint16_t l) { return WithLevel(l, 3, Level(l, 2)); },
         {{3, "no connection (reads its neighbour's level)"}}},
        {"open lowest wire reads the one above",
         Same,
         [](uint16_t l) { return WithLevel(l, 0, Level(l, 1)); },
         {{0, "no connection (reads its neighbour's level)"}}},
        {"crossed wires",
         Same,
         [](uint16_t l) { return Crossed(l, 3, 4); },
         {{3, "bit 3 and bit 4 crossed"}, {4, "bit 3 and bit 4 crossed"}}},
        {"crossed wires of port C",
         Same,
         [](uint16_t l) { return Crossed(l, 9, 10); },
         {{17, "bit 17 and bit 18 crossed"}, {18, "bit 17 and bit 18 crossed"}}},
        {"port C's first wire is no neighbour of port A's last",
         Same,
         [](uint16_t l) { return WithLevel(l, 8, Level(l, 7)); },
         {{16, "reads 1 where 0 was expected (outputs written 080h)"}}},
        {"inverted: no known fault",
         Same,
         [](uint16_t l) { return uint16_t(l ^ Wire(5)); },
         {{5, "reads 1 where 0 was expected (outputs written 001h)"}}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TLevelSample> samples;
        // Each pattern gives one sample: what was written, what reached the output pins, and what
        // the inputs read.
        for (const uint16_t written : LevelPatterns()) {
            const uint16_t onOutputs = c.outputs(written);
            samples.push_back({written, onOutputs, c.inputs(onOutputs)});
        }
        const TBitFindings findings = DiagnoseLevels(samples);
        // Only findings with text count as faults, and an empty finding means a pass. Even so, all
        // 24 bits must still be in the map.
        TBitFindings wrong;
        for (const auto& [bit, finding] : findings)
            if (!finding.isEmpty())
                wrong[bit] = finding;
        EXPECT_EQ(wrong, c.expected);
        EXPECT_EQ(findings.size(), 24u) << "every bit judged";
    }
}

TEST(SelftestDiagnosis, PatternsWalkOnesAndZerosThenTheFourBytes) {
    const std::vector<uint16_t> patterns = LevelPatterns();
    // There are 12 walking ones, 12 walking zeros, then 000h, FFFh, 555h and AAAh, which makes 28.
    // Pattern 12 (FFEh) has only wire 0 low, and pattern 23 (7FFh) has only wire 11 low.
    ASSERT_EQ(patterns.size(), 28u);
    EXPECT_EQ(patterns[0], 0x001);
    EXPECT_EQ(patterns[11], 0x800);
    EXPECT_EQ(patterns[12], 0xFFE);
    EXPECT_EQ(patterns[23], 0x7FF);
    EXPECT_EQ(std::vector<uint16_t>(patterns.begin() + 24, patterns.end()),
              (std::vector<uint16_t>{0x000, 0xFFF, 0x555, 0xAAA}));
}

TEST(SelftestDiagnosis, JudgesAMeasuredTrainExactly) {
    // A reading of 2/123 for a sent 1/124 is wrong in both the pulse and the gap, yet only the
    // pulse is named. A 65535/65535 train gives a period of 131070, which is wider than 16 bits.
    const struct {
        TTrainReading reading;
        const char* expected;
    } cases[] = {
        {{1, 1, {2, 1, 1}}, ""},
        {{65535, 65535, {131070, 65535, 65535}}, ""},
        {{1, 124, {0, 0, 0}}, "no pulses"},
        {{1, 124, {125, 123, 2}}, "pulses 2 ticks long where 1 was sent"},
        {{3, 5, {8, 7, 1}}, "pulses 1 tick long where 3 was sent"},
        {{1, 124, {125, 123, 1}}, "gaps 123 ticks long where 124 was sent"},
        {{1, 1, {3, 1, 1}}, "a period of 3 ticks where 2 was sent"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiagnoseTrain(c.reading), c.expected) << c.expected;
}

TEST(SelftestDiagnosis, CountsInterruptsExactly) {
    // The wording follows the counts: "no interrupt" for zero, the singular for one, and "was" or
    // "were" to agree with the expected count.
    EXPECT_EQ(DiagnoseInterrupts(5, 5), "");
    EXPECT_EQ(DiagnoseInterrupts(0, 5), "no interrupt");
    EXPECT_EQ(DiagnoseInterrupts(4, 5), "4 interrupts where 5 were expected");
    EXPECT_EQ(DiagnoseInterrupts(1, 3), "1 interrupt where 3 were expected");
    EXPECT_EQ(DiagnoseInterrupts(2, 1), "2 interrupts where 1 was expected");
}

} // namespace
