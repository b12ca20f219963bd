// Faults of the simulated card and its loopback cable (ZARVIK_SIM_FAULTS): how the setting is
// read, and what each fault does to the levels, the measured pulses and the interrupts.

#include "Environment.h"
#include "SimCard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using ZarvikSim::CardFaults;
using ZarvikSim::ParseFaults;

// Parses a setting and fails the test, showing the setting, if any entry is left out.
CardFaults Faults(const std::string& setting) {
    std::string errors;
    const CardFaults faults = ParseFaults(setting, errors);
    EXPECT_EQ(errors, "") << setting;
    return faults;
}

TEST(SimCardFaultSetting, ReadsEveryKindOfFault) {
    // Spaces around entries and empty entries, such as the trailing ";;", are accepted.
    const CardFaults faults = Faults(" stuck 3=1;stuck 20=0 ; short 10 11; open 5; cross 16 19;"
                                     "stretch 1=2;no-irq 6;no-irq reg28;;");
    EXPECT_EQ(faults.pins[3].stuck, true);
    EXPECT_EQ(faults.pins[20].stuck, false);
    EXPECT_EQ(faults.pins[10].shortedTo, 11);
    EXPECT_EQ(faults.pins[11].shortedTo, 10);
    EXPECT_TRUE(faults.pins[5].open);
    EXPECT_EQ(faults.pins[16].crossedWith, 19);
    EXPECT_EQ(faults.pins[19].crossedWith, 16);
    EXPECT_EQ(faults.pins[1].stretch, 2);
    EXPECT_TRUE(faults.pins[6].silent);
    EXPECT_TRUE(faults.reg28Silent);
    // Built field by field, so the equality below proves the parser set nothing beyond these
    // fields.
    CardFaults expected;
    expected.pins[3].stuck = true;
    expected.pins[20].stuck = false;
    expected.pins[10].shortedTo = 11;
    expected.pins[11].shortedTo = 10;
    expected.pins[5].open = true;
    expected.pins[16].crossedWith = 19;
    expected.pins[19].crossedWith = 16;
    expected.pins[1].stretch = 2;
    expected.pins[6].silent = true;
    expected.reg28Silent = true;
    EXPECT_EQ(faults, expected) << "nothing else";
}

// open and cross take only bits 0-7 and 16-19, the bits where the cable's wires end.
TEST(SimCardFaultSetting, LeavesOutMalformedEntriesWithTheReason) {
    const struct {
        const char* entry;
        const char* reason;
    } cases[] = {
        {"stuk 3=1", "expected stuck BIT=0|1, short BIT BIT, open BIT, cross BIT BIT, stretch "
                     "BIT=TICKS or no-irq BIT|reg28"},
        {"stuck 3", "expected stuck BIT=0 or stuck BIT=1"},
        {"stuck 24=1", "\"24\" is not a bit from 0 to 23"},
        {"stuck -1=1", "\"-1\" is not a bit from 0 to 23"},
        {"stuck 3=2", "a bit is stuck at 0 or at 1"},
        {"stuck 7=1", "bit 7 is already stuck"},
        {"short 4", "expected short BIT BIT"},
        {"short 4 4", "two different bits are needed"},
        {"short 12 13", "bit 12 is already shorted to bit 2"},
        {"open 11", "the cable's wires end on bits 0 to 7 and 16 to 19, not on bit 11"},
        {"open 3 4", "expected open BIT"},
        {"cross 3 20", "the cable's wires end on bits 0 to 7 and 16 to 19, not on bit 20"},
        {"cross 6 5", "bit 5's wire is already open"},
        {"open 17", "bit 17's wire is already crossed"},
        {"stretch 1=0", "a stretch is 1 to 65535 ticks"},
        {"stretch 1=65536", "a stretch is 1 to 65535 ticks"},
        {"stretch 1 2", "expected stretch BIT=TICKS"},
        {"no-irq reg29", "\"reg29\" is not a bit from 0 to 23"},
    };
    // The good entries come first so that later bad ones clash with them: stuck 7=1 with stuck
    // 7=0, short 12 13 with short 2 12, cross 6 5 with open 5, and open 17 with cross 17 18.
    std::string setting = "stuck 7=0;short 2 12;open 5;cross 17 18";
    std::string expectedErrors;
    for (const auto& bad : cases) {
        setting += std::string(";") + bad.entry;
        // Each bad entry gives one error line, in the order of the setting, naming the entry and
        // its reason.
        expectedErrors +=
            std::string("ZARVIK_SIM_FAULTS: left out \"") + bad.entry + "\": " + bad.reason + "\n";
    }
    std::string errors;
    const CardFaults faults = ParseFaults(setting, errors);
    EXPECT_EQ(errors, expectedErrors);
    // The bad entries change nothing, so the result equals the good entries parsed alone.
    EXPECT_EQ(faults, Faults("stuck 7=0;short 2 12;open 5;cross 17 18")) << "only the good ones";
}

// Port A and port C low read through the cable from port B and port C high.
struct LevelCase {
    const char* name;
    const char* faults;
    uint8_t portB;
    uint8_t portCHigh; // the high nibble written to port C
    uint8_t expectA;
    uint8_t expectB; // what port B reads back
    uint8_t expectCLow;
};

TEST(SimCardFaults, ChangeTheLevelsThroughTheCable) {
    // Worked cases: open 3 with port B at 04h reads 0Ch on port A, because bit 3 copies bit 2.
    // open 16 with port C high at 2 reads 3, because bit 16 copies bit 17. short 2 3 with 04h
    // reads 00h. An output stuck at 1 also shows on port B's own read.
    const LevelCase cases[] = {
        {"healthy", "", 0x5A, 0x9, 0x5A, 0x5A, 0x9},
        {"input stuck at 1", "stuck 3=1", 0x00, 0x0, 0x08, 0x00, 0x0},
        {"input stuck at 0", "stuck 3=0", 0xFF, 0xF, 0xF7, 0xFF, 0xF},
        {"output stuck at 1 drives the cable", "stuck 11=1", 0x00, 0x0, 0x08, 0x08, 0x0},
        {"port C low stuck", "stuck 17=1", 0x00, 0x0, 0x00, 0x00, 0x2},
        {"inputs shorted: low wins", "short 2 3", 0x04, 0x0, 0x00, 0x04, 0x0},
        {"inputs shorted: both high", "short 2 3", 0x0C, 0x0, 0x0C, 0x0C, 0x0},
        {"outputs shorted", "short 10 11", 0x08, 0x0, 0x00, 0x00, 0x0},
        {"port C and port A shorted", "short 1 21", 0x02, 0x0, 0x00, 0x02, 0x0},
        {"open wire: its own level is lost", "open 3", 0x08, 0x0, 0x00, 0x08, 0x0},
        {"open wire: reads the wire below", "open 3", 0x04, 0x0, 0x0C, 0x04, 0x0},
        {"open lowest wire: reads the wire above", "open 16", 0x00, 0x2, 0x00, 0x00, 0x3},
        {"crossed wires", "cross 3 4", 0x08, 0x0, 0x10, 0x08, 0x0},
        {"crossed wires of port C", "cross 16 19", 0x00, 0x1, 0x00, 0x00, 0x8},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimCard sim;
        sim.withFaults(Faults(c.faults));
        RelOutPortB(0, Reg::PortConfig, 0x91); // A and C low inputs, B and C high outputs
        RelOutPortB(0, Reg::PortB, c.portB);
        RelOutPortB(0, Reg::PortC, uint8_t(c.portCHigh << 4));
        EXPECT_EQ(RelInPortB(0, Reg::PortA), c.expectA);
        EXPECT_EQ(RelInPortB(0, Reg::PortB), c.expectB);
        // Only the low nibble of port C is compared, because the high nibble holds the written
        // outputs.
        EXPECT_EQ(RelInPortB(0, Reg::PortC) & 0x0F, c.expectCLow);
    }
}

// Holds what bit 1's measurement registers and the card's pending interrupts show after the train.
struct Seen {
    uint16_t high = 0;
    uint16_t low = 0;
    uint32_t period = 0;
    uint64_t interrupts = 0;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.high << "/" << seen.low << " period " << seen.period << ", "
               << seen.interrupts << " interrupts";
}

TEST(SimCardFaults, ChangeWhatMeasurementAndInterruptsSee) {
    // A train of 3 high and 5 low ticks has an 8-tick period, so a healthy run gives 10
    // interrupts. A stretch of 2 gives 5/3 with the same period. A stretch of 10 is held to 7/1,
    // which keeps a 1-tick gap. A stretch of 1 at the sending pin 9 gives 4/4.
    const struct {
        const char* name;
        const char* faults;
        Seen expected;    // on bit 1, from a train of 3 high / 5 low ticks on bit 9 for 80 ticks
        int highPin = -1; // an input driven high from outside
    } cases[] = {
        {"healthy", "", {3, 5, 8, 10}},
        {"stretched", "stretch 1=2", {5, 3, 8, 10}},
        {"stretched beyond its gap", "stretch 1=10", {7, 1, 8, 10}},
        {"stretched at the sending pin", "stretch 9=1", {4, 4, 8, 10}},
        {"stuck", "stuck 1=0", {0, 0, 0, 0}},
        {"silent event", "no-irq 1", {3, 5, 8, 0}},
        {"crossed away", "cross 1 2", {0, 0, 0, 0}},
        {"shorted to a low pin", "short 1 0", {0, 0, 0, 0}},
        {"shorted to a high pin", "short 1 4", {3, 5, 8, 10}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimCard sim;
        sim.withFaults(Faults(c.faults)).manualClock();
        RelOutPortB(0, Reg::PortConfig, 0x99); // port B drives port A
        // The pin that the faulty input is shorted to is driven high, so the short lets the train
        // through, as a short reads high only where both pins are high.
        if (c.highPin >= 0)
            sim.drivePin(c.highPin, true);
        // Bit 1's event is enabled so its pulses raise interrupts. The no-irq case keeps the
        // measurement but raises none.
        RelOutPortB(0, Reg::BitReg(1, Reg::BitEventCfg), Reg::BitEventEnable);
        sim.continuousTrain(9, 3, 5);
        sim.advance(80 - 1);
        const Seen seen{RelInPort(0, Reg::BitReg(1, Reg::BitActiveTime)),
                        RelInPort(0, Reg::BitReg(1, Reg::BitInactiveTime)),
                        RelInPortL(0, Reg::BitReg(1, Reg::BitPeriod)),
                        ZarvikSim::PendingInterrupts(0)};
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(SimCardFaults, ASilentReg28RaisesNothing) {
    SimCard sim;
    sim.withFaults(Faults("no-irq reg28"));
    // 00h then FFh is the Reg28 change the self-test makes to raise an interrupt, and here it
    // leaves none pending.
    RelOutPortB(0, Reg::Reg28, 0x00);
    RelOutPortB(0, Reg::Reg28, 0xFF);
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 0u);
}

TEST(SimCardFaults, TakesTheSettingFromTheEnvironmentForEveryCard) {
    // stuck 99=1 is left out, but stuck 3=1 still applies to every card. Clearing the variable
    // straight after the fixture's Reset does not undo the fault.
    SetEnvironment("ZARVIK_SIM_FAULTS", "stuck 3=1;stuck 99=1");
    SimCard sim; // reads the environment afresh
    SetEnvironment("ZARVIK_SIM_FAULTS", nullptr);
    for (int card : {0, 1}) {
        RelOutPortB(card, Reg::PortConfig, 0x99);
        // Nothing else drives port A high, so it reads only the stuck bit 3: 08h.
        EXPECT_EQ(RelInPortB(card, Reg::PortA), 0x08) << card;
    }
}

} // namespace

namespace {

// A card shared through ZARVIK_SIM_STATE has its faults as a card has: a program started with the
// setting gives them, later programs without it see them, a setting of no fault clears them.
TEST(SimCardFaults, ASharedCardKeepsTheFaultsAProgramGaveIt) {
    const std::string path = ::testing::TempDir() + "zarvik-faults-test.cards";
    // Removes a file left over from an earlier run, so the shared state starts empty.
    std::remove(path.c_str());
    SetEnvironment("ZARVIK_SIM_STATE", path.c_str());
    // Two settings of no fault are tried: ";" and the empty value.
    for (const char* noFault : {";", ""}) {
        SCOPED_TRACE(std::string("cleared by \"") + noFault + '"');
        SetEnvironment("ZARVIK_SIM_FAULTS", "stuck 3=1");
        // Each Reset stands for a new program. This first one takes the fault from the variable
        // and stores it with the shared card.
        ZarvikSim::Reset(); // a program with the setting
        RelOutPortB(0, Reg::PortConfig, 0x99);
        EXPECT_EQ(RelInPortB(0, Reg::PortA), 0x08);
        SetEnvironment("ZARVIK_SIM_FAULTS", nullptr);
        ZarvikSim::Reset(); // the next program, without it
        // No setting is given now, yet the stored fault is still there. The port configuration is
        // also kept, since it is not written again.
        EXPECT_EQ(RelInPortB(0, Reg::PortA), 0x08);
        SetEnvironment("ZARVIK_SIM_FAULTS", noFault);
        // Windows cannot hold an empty variable: ";" is the way there.
        if (!std::getenv("ZARVIK_SIM_FAULTS"))
            continue;
        ZarvikSim::Reset(); // one with a setting of no fault
        // A setting of no fault clears the stored fault, so port A reads 00h.
        EXPECT_EQ(RelInPortB(0, Reg::PortA), 0x00);
    }
    // Clears both variables and the file, so later tests get a private card without faults.
    SetEnvironment("ZARVIK_SIM_FAULTS", nullptr);
    SetEnvironment("ZARVIK_SIM_STATE", nullptr);
    ZarvikSim::Reset();
    std::remove(path.c_str());
}

} // namespace
