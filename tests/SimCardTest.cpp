// The simulated card through the driver interface, as the application sees it.

#include "SimCard.h"
#include "Environment.h"
#include "LastError.h"
#include "RegisterMap.h"
#include "Zarvik.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

namespace {

using ZarvikSim::CardSpec;

// ok is QueryCardInfo's result, 1 or 0; size goes in as the buffer's capacity and comes back as
// the name's length with its terminator; error is the last error after the call.
struct QueryResult {
    int32_t ok;
    uint32_t id;
    uint32_t size;
    std::string name;
    uint32_t error;
};

QueryResult Query(int32_t card) {
    char name[256] = {};
    QueryResult result{};
    result.size = sizeof name;
    // Cleared first so that error shows only what this call set.
    SetLastError(0);
    // The name buffer starts zeroed, so it reads as empty if the call writes nothing into it.
    result.ok = QueryCardInfo(card, &result.id, nullptr, &result.size, name);
    result.error = GetLastError();
    result.name = name;
    return result;
}

TEST(SimCardList, DefaultsToTwoSupportedCards) {
    // Without ZARVIK_SIM_CARDS the list is the default two cards, identifiers 0x0E57 and 0x2E50.
    SimCard sim;
    ASSERT_EQ(GetNumCards(), 2);
    const QueryResult first = Query(0);
    EXPECT_EQ(first.ok, 1);
    EXPECT_EQ(first.id, 0x0E57u);
    // The returned size counts the terminator: a 10-character name gives 11.
    EXPECT_EQ(first.size, first.name.size() + 1);
    EXPECT_FALSE(first.name.empty());
    EXPECT_EQ(Query(1).id, 0x2E50u);
}

TEST(SimCardList, ConfiguredCardsIncludingAFailingQuery) {
    SimCard sim;
    // Each spec is a name, an identifier and an optional third value that makes QueryCardInfo fail
    // with that error: the middle card fails with 2.
    sim.withCards({{"Bench card", 0x1234}, {"", 0, 2}, {"", 0x0E57}});
    ASSERT_EQ(GetNumCards(), 3);
    const QueryResult bench = Query(0);
    EXPECT_EQ(bench.name, "Bench card");
    EXPECT_EQ(bench.id, 0x1234u);
    const QueryResult failing = Query(1);
    EXPECT_EQ(failing.ok, 0);
    EXPECT_EQ(failing.error, 2u);
    const QueryResult unnamed = Query(2);
    // An empty name still takes one byte, its terminator.
    EXPECT_EQ(unnamed.size, 1u);
    EXPECT_EQ(unnamed.name, "");
}

TEST(SimCardList, ParsesTheSettingAndNamesMalformedEntries) {
    std::string errors;
    // "Bench card=0E57" and "Other=1234" give a name and a hex identifier, "!2" a card whose query
    // fails with 2, ";;" an empty entry that is skipped, and "=2E50" a card with an empty name;
    // "x=", "y=123456789", "nothing" and "!abc" are each reported and dropped.
    const auto cards = ZarvikSim::ParseCardList("Bench card=0E57;Other=1234;!2;;x=;y=123456789;"
                                                "nothing;!abc;=2E50",
                                                errors);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].name, "Bench card");
    EXPECT_EQ(cards[0].deviceId, 0x0E57u);
    EXPECT_EQ(cards[1].deviceId, 0x1234u);
    EXPECT_EQ(cards[2].queryError, 2u);
    EXPECT_EQ(cards[3].name, "");
    EXPECT_EQ(cards[3].deviceId, 0x2E50u);
    for (const char* bad : {"\"x=\"", "\"y=123456789\"", "\"nothing\"", "\"!abc\""})
        EXPECT_NE(errors.find(bad), std::string::npos) << bad;
    // One line per malformed entry: four lines, so the empty entry added none.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 4);
}

TEST(SimCardList, TakesTheListFromTheEnvironment) {
    // The setting is read when SimCard is constructed and unset right after, so it reaches no
    // later test; the "broken" entry is dropped, leaving one card.
    SetEnvironment("ZARVIK_SIM_CARDS", "Env card=2E50;broken");
    SimCard sim; // reads the environment afresh
    SetEnvironment("ZARVIK_SIM_CARDS", nullptr);
    ASSERT_EQ(GetNumCards(), 1);
    EXPECT_EQ(Query(0).name, "Env card");
}

TEST(SimCardList, UnknownCardsFailCleanly) {
    SimCard sim;
    // -1, one past the last default card, and a number far out of range.
    for (int32_t card : {-1, 2, 1000}) {
        const QueryResult result = Query(card);
        EXPECT_EQ(result.ok, 0);
        EXPECT_EQ(result.error, uint32_t(ERROR_INVALID_PARAMETER));
        // Reads of an unknown card return 0 and writes return 0.
        EXPECT_EQ(RelInPortL(card, 0), 0u);
        EXPECT_EQ(RelOutPortB(card, 3, 0x80), 0);
        // Cleared so the error checked next is the wait's own.
        SetLastError(0);
        EXPECT_EQ(WaitForIRQ(card), 0);
        EXPECT_EQ(GetLastError(), uint32_t(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(AbortRequest(card), 0);
    }
}

TEST(SimCardPorts, PortBlockReadsAsOne32BitValue) {
    SimCard sim;
    RelOutPortB(0, Reg::PortConfig, 0x80); // all outputs
    RelOutPortB(0, Reg::PortA, 0x01);
    RelOutPortB(0, Reg::PortB, 0x02);
    RelOutPortB(0, Reg::PortC, 0x03);
    sim.portConfig(0x92); // A and B inputs now, their pins low; C still driven
    // Pin 0 is port A's bit 0 and pin 9 port B's bit 1, so A reads 0x01 and B 0x02 from the pins,
    // not from the old latches.
    sim.drivePin(0, true).drivePin(9, true);
    // The block packs A in the low byte, then B, C and the mode on top: 0x01 | 0x02 << 8 | 0x03 <<
    // 16 | 0x92 << 24 = 0x92030201.
    EXPECT_EQ(RelInPortL(0, Reg::PortBlock), 0x92030201u);
    EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x92);
}

TEST(SimCardPorts, ModeSetClearsTheOutputs) {
    SimCard sim;
    RelOutPortB(0, Reg::PortConfig, 0x80);
    RelOutPortB(0, Reg::PortB, 0xFF);
    RelOutPortB(0, Reg::PortC, 0x5A);
    // Mode 0x80, C 0x5A, B 0xFF, A 0x00.
    EXPECT_EQ(RelInPortL(0, Reg::PortBlock), 0x805AFF00u);
    // Writing the mode again, even the same 0x80, zeroes every output latch and leaves only the
    // mode byte.
    RelOutPortB(0, Reg::PortConfig, 0x80);
    EXPECT_EQ(RelInPortL(0, Reg::PortBlock), 0x80000000u);
}

TEST(SimCardPorts, LoopbackShowsASwitchedBitOnTheInput) {
    SimCard sim;
    RelOutPortB(0, Reg::PortConfig, 0x91); // A input, B output, C low input, C high output
    RelOutPortB(0, Reg::PortB, 0x02);      // DIO bit 9
    RelOutPortB(0, Reg::PortC, 0x30);      // DIO bits 20 and 21
    const uint32_t block = RelInPortL(0, Reg::PortBlock);
    EXPECT_EQ(block & 0xFF, 0x02u) << "bit 1 follows bit 9";
    // Port C reads 0x33: its high half shows the driven 0x30 and its low half the looped copy
    // 0x03.
    EXPECT_EQ((block >> 16) & 0xFF, 0x33u) << "bits 16, 17 follow bits 20, 21";
    // Without the loopback, port A no longer follows port B's 0x02.
    ZarvikSim::SetLoopback(0, false);
    EXPECT_EQ(RelInPortB(0, Reg::PortA), 0x00);
}

// Programs a pulse train on a port-B bit as the pulse output window does.
void SendPulses(int bit, uint8_t count, uint8_t control, uint16_t active, uint16_t inactive) {
    // Continuous trains take no count, so the count register is written only for counted trains;
    // the start mask comes last, after all of the bit's settings.
    if (!(control & Reg::OutCtl::Continuous))
        RelOutPortB(0, Reg::BitReg(bit, Reg::BitCount), count);
    RelOutPortB(0, Reg::BitReg(bit, Reg::BitOutCtl), control);
    RelOutPort(0, Reg::BitReg(bit, Reg::BitActiveTime), active);
    RelOutPort(0, Reg::BitReg(bit, Reg::BitInactiveTime), inactive);
    RelOutPortL(0, Reg::PulseStart, Reg::PulseStartMask(bit));
}

// high and low are the active and inactive times, pwmHigh and pwmLow the duty registers, and
// period the full period in ticks, the only 32-bit one.
struct Measurement {
    uint16_t high, low, pwmHigh, pwmLow;
    uint32_t period;
};

Measurement Measure(int bit) {
    return {RelInPort(0, Reg::BitReg(bit, Reg::BitActiveTime)),
            RelInPort(0, Reg::BitReg(bit, Reg::BitInactiveTime)),
            RelInPort(0, Reg::BitReg(bit, Reg::BitPwmActive)),
            RelInPort(0, Reg::BitReg(bit, Reg::BitPwmInactive)),
            RelInPortL(0, Reg::BitReg(bit, Reg::BitPeriod))};
}

TEST(SimCardPulses, ContinuousTrainIsMeasuredOnTheLoopbackInput) {
    SimCard sim;
    // Time moves only through advance, so the measurements below are exact.
    sim.manualClock();
    // Port A input and port B output, so bit 8's train reaches bit 0 through the loopback.
    RelOutPortB(0, Reg::PortConfig, 0x90);
    EXPECT_EQ(Measure(0).period, 0u) << "nothing seen yet";
    SendPulses(8, 0, Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous, 125, 125); // 500 kHz
    // 125 + 125 = 250 ticks a period; a million ticks give 4000 periods.
    sim.advance(1'000'000);
    const Measurement m = Measure(0);
    EXPECT_EQ(m.high, 125);
    EXPECT_EQ(m.low, 125);
    EXPECT_EQ(m.period, 250u);
    EXPECT_EQ(m.pwmHigh, 125);
    EXPECT_EQ(m.pwmLow, 125);
    // Bit 1's loopback partner, bit 9, carries no train.
    EXPECT_EQ(Measure(1).period, 0u);
}

TEST(SimCardPulses, LowGoingDutyAndSaturation) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    // Without HighGoing the active phase is low: 100 ticks low and 300 high, so the input measures
    // high 300, low 100, period 400.
    SendPulses(11, 0, Reg::OutCtl::Continuous, 100, 300); // active low
    sim.advance(10'000);
    Measurement m = Measure(3);
    EXPECT_EQ(m.high, 300);
    EXPECT_EQ(m.low, 100);
    EXPECT_EQ(m.period, 400u);

    // Both halves at the 16-bit maximum: the period 65535 + 65535 = 131070 still fits the 32-bit
    // period register, and 500'000 ticks cover three periods.
    SendPulses(11, 0, Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous, 65535, 65535);
    sim.advance(500'000);
    m = Measure(3);
    EXPECT_EQ(m.high, 65535);
    EXPECT_EQ(m.period, 131070u);
}

TEST(SimCardPulses, ACountedTrainStopsAfterItsPeriods) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    // 10 ticks high and 30 low make a 40-tick period, four samples 10 ticks apart: "1000"; after
    // three periods the pin stays low.
    SendPulses(8, 3, Reg::OutCtl::HighGoing, 10, 30);
    std::string levels;
    for (int step = 0; step < 16; ++step) {
        // Port B shows the level of bit 8 itself.
        levels += (RelInPortB(0, Reg::PortB) & 1) ? '1' : '0';
        sim.advance(10);
    }
    EXPECT_EQ(levels, "1000100010000000");
}

TEST(SimCardInterrupts, PerBitEventsCountExactlyThePulsesSent) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    for (int bit = 0; bit < 24; ++bit) {
        // Every bit's event is enabled, but only the looped-back inputs, bits 0 and 1, see edges.
        RelOutPortB(0, Reg::BitReg(bit, Reg::BitEventCfg), Reg::BitEventEnable);
        RelOutPortB(0, Reg::BitReg(bit, Reg::BitCount), Reg::BitCountEventEnable);
    }
    SendPulses(8, 200, Reg::OutCtl::HighGoing, 5, 7);
    SendPulses(9, 55, 0, 5, 7); // low-going: rising at the end of each pulse
    sim.advance(1'000'000);
    // 200 rising edges on bit 0 plus 55 on bit 1 make 255; each pulse takes 5 + 7 = 12 ticks, so
    // both trains end well within the million ticks.
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 255u);
    // Each successful wait takes one pending interrupt.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(WaitForIRQ(0), 1);
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 0u);
}

TEST(SimCardPulses, AFinishedBurstHandsThePinBackToTheLatch) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x80);
    RelOutPortB(0, Reg::PortB, 0x01); // the latch holds bit 8 high before the burst
    // The mode write clears the latches, so port B's 0x01 is written again under the new mode.
    RelOutPortB(0, Reg::PortConfig, 0x90);
    RelOutPortB(0, Reg::PortB, 0x01);
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    SendPulses(8, 3, Reg::OutCtl::HighGoing, 10, 30);
    std::string levels;
    for (int step = 0; step < 16; ++step) {
        levels += (RelInPortB(0, Reg::PortA) & 1) ? '1' : '0';
        sim.advance(10);
    }
    EXPECT_EQ(levels, "1000100010001111") << "idle low between pulses, the latch's 1 after them";
    // The first pulse starts while the latch already holds the pin high, so it makes no rising
    // edge.
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 3u) << "two pulses rise, and so does the hand-back";

    // After the burst, port B writes drive bit 8 again.
    RelOutPortB(0, Reg::PortB, 0x00);
    EXPECT_EQ(RelInPortB(0, Reg::PortA) & 1, 0) << "the switch box can switch DIO 8 again";
    RelOutPortB(0, Reg::PortB, 0x01);
    EXPECT_EQ(RelInPortB(0, Reg::PortA) & 1, 1);
}

TEST(SimCardPulses, AStartWithACountOfZeroStopsATrain) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    RelOutPortB(0, Reg::PortB, 0x02); // the latch of bit 9 high
    SendPulses(9, 0, Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous, 3, 5);
    // 3 ticks active, 5 inactive: after 4 ticks the pin is in the gap.
    sim.advance(4);
    EXPECT_EQ(RelInPortB(0, Reg::PortA), 0x00) << "the train's gap";
    // No Continuous bit and a count of zero: the start ends the train and the pin returns to the
    // latch at once, without a clock step.
    SendPulses(9, 0, 0, 3, 5);
    EXPECT_EQ(RelInPortB(0, Reg::PortA), 0x02) << "the latch again";
    sim.advance(100);
    EXPECT_EQ(RelInPortB(0, Reg::PortA), 0x02);
}

TEST(SimCardPulses, AModeSetKeepsARunningTrain) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x99); // the pulse output window's port B output
    SendPulses(8, 0, Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous, 125, 125);
    sim.advance(1000);
    // The repeated mode write leaves the train on bit 8 running, though ModeSetClearsTheOutputs
    // shows it clears the latches.
    RelOutPortB(0, Reg::PortConfig, 0x99); // the pulse input window's read-modify-write
    sim.advance(1000);
    EXPECT_EQ(Measure(0).period, 250u);
    EXPECT_EQ(Measure(0).high, 125);
}

TEST(SimCardPulses, DutyRegistersKeepTheProportionBeyond16Bits) {
    // Each row drives pin 0 for the given high and low ticks and expects the duty and time
    // registers. For 200'000 / 600'000 both times saturate at 65535, while the duty pair scales so
    // the larger is 65535: 600'000 → 65535 and 200'000 → 65535 × 200'000 / 600'000 = 21845, still
    // 25 %. For 1'000'000 / 10 the scaled low is below 1 and the row expects 1.
    const struct {
        int64_t high, low;
        uint16_t pwmHigh, pwmLow, timeHigh, timeLow;
    } cases[] = {
        {125, 375, 125, 375, 125, 375},
        {200'000, 600'000, 21845, 65535, 65535, 65535}, // 1.6 ms / 4.8 ms: 25 %
        {70'000, 70'000, 65535, 65535, 65535, 65535},
        {65535, 1, 65535, 1, 65535, 1},
        {1'000'000, 10, 65535, 1, 65535, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.high << " / " << c.low);
        SimCard sim;
        sim.manualClock();
        for (int cycle = 0; cycle < 2; ++cycle) {
            sim.drivePin(0, true).advance(c.high);
            sim.drivePin(0, false).advance(c.low);
        }
        // The final rising edge closes the second period, whose lengths are then read; the period,
        // e.g. 800'000, exceeds 16 bits.
        sim.drivePin(0, true);
        const Measurement m = Measure(0);
        EXPECT_EQ(m.pwmHigh, c.pwmHigh);
        EXPECT_EQ(m.pwmLow, c.pwmLow);
        EXPECT_EQ(m.high, c.timeHigh);
        EXPECT_EQ(m.low, c.timeLow);
        EXPECT_EQ(m.period, uint32_t(c.high + c.low));
    }
}

TEST(SimCardInterrupts, EachSourceHoldsABoundedCountThatItsDisableDrops) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    for (int bit : {0, 1})
        RelOutPortB(0, Reg::BitReg(bit, Reg::BitEventCfg), Reg::BitEventEnable);
    // 1 tick active and 1 inactive: a 2-tick period, 62.5 MHz at 125 million ticks a second.
    SendPulses(8, 0, Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous, 1, 1); // 62.5 MHz
    SendPulses(9, 0, Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous, 1, 1);
    // Millions of edges arrive on bits 0 and 1, yet each source holds at most 255; the Reg28 write
    // adds one more: 2 × 255 + 1 = 511.
    sim.advance(375'000'000); // three seconds
    RelOutPortB(0, Reg::Reg28, 0xFF);
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 2 * 255u + 1);

    // Disabling bit 0's event drops its 255 pending at once.
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), 0x00);
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 255u + 1) << "bit 0's events went with its enable";
    RelOutPortB(0, Reg::PortConfig, 0x80); // port A an output: bit 1 can no longer interrupt
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 1u);
    EXPECT_EQ(WaitForIRQ(0), 1) << "Reg28's event stays";
    // The forced failure makes the next wait return 0 with error 31 instead of blocking.
    ZarvikSim::FailNextWait(0, 31);
    EXPECT_EQ(WaitForIRQ(0), 0) << "nothing else is left";
}

TEST(SimCardInterrupts, Reg28RaisesOneOnItsRisingEdge) {
    SimCard sim;
    // Only the first 0xFF is a rising edge: the repeat stays high and the two zeros fall, so card
    // 0 holds one interrupt and card 1 none.
    RelOutPortB(0, Reg::Reg28, 0xFF);
    RelOutPortB(0, Reg::Reg28, 0xFF);
    RelOutPortB(0, Reg::Reg28, 0x00);
    RelOutPortB(0, Reg::Reg28, 0x00);
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 1u);
    EXPECT_EQ(ZarvikSim::PendingInterrupts(1), 0u);
    // Reg30 keeps a full 32-bit value.
    RelOutPortL(0, Reg::Reg30, 0xFFFFFFFF);
    EXPECT_EQ(RelInPortL(0, Reg::Reg30), 0xFFFFFFFFu);
}

// Waits on another thread until `WaitForIRQ` is blocked inside the card.
void AwaitWaiter(int card) {
    // A call is counted only once WaitForIRQ is blocked inside the card, so whatever follows
    // reaches it while it waits.
    while (ZarvikSim::WaitingCalls(card) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

TEST(SimCardInterrupts, WaitReturnsWhenAnEdgeFallsDue) {
    SimCard sim;
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    SendPulses(8, 1, 0, 1000, 1000); // low-going: the rising edge comes after 1000 ticks
    std::atomic<int32_t> result{-1};
    std::thread waiter([&] { result = WaitForIRQ(0); });
    AwaitWaiter(0);
    // After 999 of the 1000 ticks the edge is not yet due; the 20 ms sleep gives a wrongly woken
    // wait time to store its result.
    sim.advance(999);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result, -1) << "not yet due";
    // The last tick makes the edge due, and the blocked wait returns.
    sim.advance(1);
    waiter.join();
    EXPECT_EQ(result, 1);
}

TEST(SimCardInterrupts, WaitSleepsOnTheSteadyClockUntilTheEdge) {
    SimCard sim;
    RelOutPortB(0, Reg::PortConfig, 0x90);
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    // Without the manual clock, ticks follow the steady clock: 65535 ticks at 125 million a second
    // is about 0.52 ms.
    SendPulses(8, 1, 0, 65535, 1); // rising edge about 0.5 ms after the start
    // No other call runs to advance the card, so the wait must wake by itself when the edge falls
    // due.
    EXPECT_EQ(WaitForIRQ(0), 1);
}

TEST(SimCardInterrupts, AbortEndsAPendingWaitWith995) {
    SimCard sim;
    std::atomic<int32_t> result{-1};
    std::atomic<uint32_t> error{0};
    std::thread waiter([&] {
        result = WaitForIRQ(1);
        error = GetLastError();
    });
    AwaitWaiter(1);
    AbortRequest(1);
    waiter.join();
    EXPECT_EQ(result, 0);
    // ERROR_OPERATION_ABORTED, 995.
    EXPECT_EQ(error, uint32_t(ERROR_OPERATION_ABORTED));
}

TEST(SimCardInterrupts, AbortWithoutAWaitDoesNothing) {
    SimCard sim;
    // With no wait in progress the abort is not kept, so the next wait takes the raised interrupt
    // instead of failing.
    AbortRequest(0);
    ZarvikSim::RaiseInterrupts(0, 1);
    EXPECT_EQ(WaitForIRQ(0), 1);
}

TEST(SimCardInterrupts, ANextWaitCanBeMadeToFail) {
    SimCard sim;
    // Only the next wait fails, with the given error.
    ZarvikSim::FailNextWait(0, 31);
    EXPECT_EQ(WaitForIRQ(0), 0);
    EXPECT_EQ(GetLastError(), 31u);
}

// Stops a waiting thread: an abort reaches only a wait in progress, so it is repeated.
void AbortUntilEnded(std::thread& waiter) {
    // An abort that lands between two waits is lost, so the stopper aborts every 200 µs until the
    // waiter thread has ended.
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        while (!ended) {
            AbortRequest(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    waiter.join();
    // ended is set only after the join, so the stopper keeps aborting until the waiter is gone.
    ended = true;
    stopper.join();
}

// Single pulses of random length while a thread waits, on the steady clock: the edge of each
// falls at a random point of the waiter's work, and every one must be taken at once.
TEST(SimCardInterrupts, EveryShortBurstWakesTheWaiterOnTheSteadyClock) {
    SimCard sim;
    RelOutPortB(0, Reg::PortConfig, 0x90);
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    std::atomic<int> taken{0};
    std::thread waiter([&] {
        while (WaitForIRQ(0))
            ++taken;
    });
    // Seed 7 makes the lengths the same in every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(1, 3000);
    int stalls = 0;
    for (int burst = 1; burst <= 2000 && stalls == 0; ++burst) {
        // One pulse of 1 to 3000 ticks low, then 1 tick high: its rising end raises one interrupt.
        SendPulses(8, 1, 0, uint16_t(length(random)), 1); // low-going: rises at its end
        // A waiter that slept through its edge would sleep for ever: no other edge follows.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Up to 30 s for the waiter to take this burst's interrupt; taken counts every successful
        // wait.
        while (taken < burst && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // One stall ends the loop, since every later burst would be counted against a total
        // already behind.
        if (taken < burst)
            ++stalls;
    }
    // WaitForIRQ returns 0 on the abort, which ends the waiter's loop.
    AbortUntilEnded(waiter);
    EXPECT_EQ(stalls, 0) << "a waiter slept through a due interrupt";
}

// A waiting thread beside register calls and an abort on the same card; run under
// ThreadSanitizer by the test command.
TEST(SimCardConcurrency, WaitBesideRegisterCallsAndAbort) {
    SimCard sim;
    RelOutPortB(0, Reg::PortConfig, 0x90);
    for (int bit = 0; bit < 8; ++bit)
        RelOutPortB(0, Reg::BitReg(bit, Reg::BitEventCfg), Reg::BitEventEnable);
    // 6250 + 6250 = 12500 ticks a period.
    SendPulses(8, 0, Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous, 6250, 6250); // 10 kHz
    std::atomic<int> interrupts{0};
    std::atomic<uint32_t> endError{0};
    std::thread waiter([&] {
        while (WaitForIRQ(0))
            ++interrupts;
        endError = GetLastError();
    });
    for (int i = 0; i < 2000; ++i) {
        // Port B writes, block reads and measurements run on this thread while the waiter blocks
        // in the same card.
        RelOutPortB(0, Reg::PortB, uint8_t(i));
        RelInPortL(0, Reg::PortBlock);
        Measure(0);
        // Every hundredth call writes Reg28: 0xFF at even hundreds and 0x00 at odd ones, so every
        // second write is a rising edge.
        if (i % 100 == 0)
            RelOutPortB(0, Reg::Reg28, i % 200 == 0 ? 0xFF : 0x00);
    }
    // At least five interrupts are taken before the abort, so the waiter has woken while the calls
    // ran.
    while (interrupts < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    AbortUntilEnded(waiter);
    // The waiter's loop ended through the abort, not through another failure.
    EXPECT_EQ(endError, uint32_t(ERROR_OPERATION_ABORTED));
}

TEST(SimCardTrace, LinesAreExact) {
    SimCard sim;
    // Each call is traced once as name, card, a 4-digit address and a value sized to the access: 2
    // hex digits for bytes, 4 for 16 bits, 8 for 32 bits; QueryCardInfo shows card and result,
    // AbortRequest only the card.
    GetNumCards();
    char name[256];
    uint32_t size = sizeof name, id = 0;
    QueryCardInfo(1, &id, nullptr, &size, name);
    QueryCardInfo(5, &id, nullptr, &size, name);
    RelOutPortB(0, 0x03, 0x92);
    RelInPortL(0, 0x0000);
    RelOutPort(0, 0x0924, 0x007D);
    RelOutPortL(0, 0x0050, 0x00000100);
    RelInPortB(1, 0x0003);
    RelInPort(0, 0x0120);
    // RaiseInterrupts adds no line to the trace.
    ZarvikSim::RaiseInterrupts(0, 1);
    WaitForIRQ(0);
    AbortRequest(0);
    // Address 0 as a 32-bit read is the port block: mode 0x92 on top, the ports 0; card 1 was
    // never set and reads its power-on mode 0x9B.
    const std::vector<std::string> expected = {
        "GetNumCards 2",
        "QueryCardInfo 1 1",
        "QueryCardInfo 5 0",
        "RelOutPortB 0 0x0003 0x92",
        "RelInPortL 0 0x0000 0x92000000",
        "RelOutPort 0 0x0924 0x007D",
        "RelOutPortL 0 0x0050 0x00000100",
        "RelInPortB 1 0x0003 0x9B",
        "RelInPort 0 0x0120 0x0000",
        "WaitForIRQ 0 1",
        "AbortRequest 0",
    };
    EXPECT_EQ(sim.trace(), expected);
    // trace() hands the lines over and empties the record.
    EXPECT_TRUE(sim.trace().empty());
}

// One thread switches port B while another reads port A through the loopback: every read in the
// trace must show the write traced before it.
TEST(SimCardTrace, TwoThreadsGetOneConsistentOrder) {
    SimCard sim;
    // With the manual clock no train or clock step changes a port between calls.
    sim.manualClock();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    // Discards the mode write, so the trace holds only the two threads' calls.
    sim.trace();
    constexpr int Calls = 50'000;
    std::thread writer([] {
        for (int i = 1; i <= Calls; ++i)
            RelOutPortB(0, Reg::PortB, uint8_t(i));
    });
    for (int i = 0; i < Calls; ++i)
        RelInPortB(0, Reg::PortA);
    writer.join();
    // The mode write cleared port B, so reads before the first traced write must show 0x00.
    std::string written = "0x00";
    int contradictions = 0, reads = 0;
    for (const std::string& line : sim.trace()) {
        // Every line ends with its 4-character byte value such as "0x5A", for writes and reads
        // alike.
        const std::string value = line.substr(line.size() - 4);
        if (line.starts_with("RelOutPortB")) {
            written = value;
        } else {
            ++reads;
            // A read contradicts when it differs from the last write before it in the trace.
            contradictions += value != written;
        }
    }
    EXPECT_EQ(reads, Calls);
    EXPECT_EQ(contradictions, 0);
}

TEST(SimCardTrace, FileGetsTheSameLines) {
    const std::string path = testing::TempDir() + "zarvik-trace-test.txt";
    // Removes a file left by an earlier run, so the text read below comes from this run alone.
    std::remove(path.c_str());
    SetEnvironment("ZARVIK_SIM_TRACE", path.c_str());
    {
        SimCard sim; // opens the file named by the environment
        // Unset at once, so only this SimCard writes to the file.
        SetEnvironment("ZARVIK_SIM_TRACE", nullptr);
        GetNumCards();
        RelOutPortB(0, 0x03, 0x90);
        RelInPortB(0, 0x03);
    }
    // The block has ended and the SimCard with it, so its lines are expected in the file by the
    // time it is read.
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text, "GetNumCards 2\nRelOutPortB 0 0x0003 0x90\nRelInPortB 0 0x0003 0x90\n");
}

} // namespace
