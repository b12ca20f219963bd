// zarvik-io selftest on the simulated card: each fault of the card or its cable in, exactly its
// diagnosis out; a healthy card passes; the card is left as it was found, also after Ctrl+C.

#include "CliRun.h"
#include "QtPrinters.h"
#include "SimCard.h"
#include "StopSignal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using Trace = std::vector<std::string>;

// Parses a fault setting and fails the test if any entry is left out.
ZarvikSim::CardFaults Faults(const std::string& setting) {
    std::string errors;
    const ZarvikSim::CardFaults faults = ZarvikSim::ParseFaults(setting, errors);
    EXPECT_EQ(errors, "");
    return faults;
}

// Splits the output into lines and drops empty ones, so a trailing newline adds no line.
QStringList Lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The per-bit lines that do not say pass.
QStringList FailedBitLines(const CliRun& run) {
    QStringList failed;
    for (const QString& line : Lines(run.out))
        if (line.startsWith(QLatin1String("bit ")) && !line.endsWith(QLatin1String(": pass")))
            failed << line;
    return failed;
}

// The empty setting is the only healthy case, and every other case exits 1 with one error line.
// no-irq reg28 fails no bit, so only the summary names it. stretch 6=3 turns the timing step's
// 1-tick pulses into 1 + 3 = 4 ticks.
TEST(Selftest, EachFaultGivesExactlyItsDiagnosis) {
    const struct {
        const char* faults;
        QStringList diagnosis;
        const char* summary;
    } cases[] = {
        {"", {}, "selftest: pass in "},
        {"stuck 3=1", {"bit 3: stuck at 1"}, "selftest: fail (bit 3) in "},
        {"stuck 3=0", {"bit 3: stuck at 0"}, "selftest: fail (bit 3) in "},
        {"stuck 12=1", {"bit 12: stuck at 1"}, "selftest: fail (bit 12) in "},
        {"stuck 18=0", {"bit 18: stuck at 0"}, "selftest: fail (bit 18) in "},
        {"short 10 11",
         {"bit 10: shorted to bit 11", "bit 11: shorted to bit 10"},
         "selftest: fail (bits 10, 11) in "},
        {"short 5 6",
         {"bit 5: shorted to bit 6", "bit 6: shorted to bit 5"},
         "selftest: fail (bits 5, 6) in "},
        {"open 3",
         {"bit 3: no connection (reads its neighbour's level)"},
         "selftest: fail (bit 3) in "},
        {"open 16",
         {"bit 16: no connection (reads its neighbour's level)"},
         "selftest: fail (bit 16) in "},
        {"cross 3 4",
         {"bit 3: bit 3 and bit 4 crossed", "bit 4: bit 3 and bit 4 crossed"},
         "selftest: fail (bits 3, 4) in "},
        {"stretch 1=1",
         {"bit 1: pulses 2 ticks long where 1 was sent"},
         "selftest: fail (bit 1) in "},
        {"stretch 6=3",
         {"bit 6: pulses 4 ticks long where 1 was sent"},
         "selftest: fail (bit 6) in "},
        {"no-irq 5", {"bit 5: no interrupt"}, "selftest: fail (bit 5) in "},
        {"no-irq reg28", {}, "selftest: fail (Reg28) in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        SimCard sim;
        sim.withFaults(Faults(c.faults));
        const CliRun run = RunCli({"selftest"});
        const bool pass = std::string(c.faults).empty();
        EXPECT_EQ(run.status, pass ? 0 : 1);
        EXPECT_EQ(run.err, pass ? "" : "zarvik-io: selftest failed\n");
        EXPECT_EQ(FailedBitLines(run), c.diagnosis) << run.out.toStdString();
        const QStringList lines = Lines(run.out);
        // The output is 3 step lines, 24 bit lines and the summary, which is 28 lines whatever
        // fails.
        ASSERT_EQ(lines.size(), 3 + 24 + 1);
        // Only the summary's start up to "in " is compared, and what follows is left unchecked.
        EXPECT_TRUE(lines.last().startsWith(QLatin1String(c.summary)))
            << lines.last().toStdString();
    }
}

// A bit that fails the levels step is left out of the later steps, and each of those steps says
// so. The timing step still passes with bit 3 untested.
TEST(Selftest, NamesItsStepsAndWhatAFailedWireLeftUntested) {
    SimCard sim;
    // Two faults at once: bit 3 stuck at 1, and Reg28 raising no interrupt.
    sim.withFaults(Faults("stuck 3=1; no-irq reg28"));
    const QStringList lines = Lines(RunCli({"selftest"}).out);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "levels: walking ones, walking zeros, 00h, FFh, 55h and AAh from bits "
                        "8-15 and 20-23 through the cable to bits 0-7 and 16-19: fail (bit 3)");
    EXPECT_EQ(lines[1], "timing: continuous trains on bits 8-15 of 1/1, 1/124, 65535/65535 ticks "
                        "high/low, measured on bits 0-7: pass (bit 3 not tested: the levels step "
                        "failed)");
    EXPECT_EQ(lines[2], "interrupts: bursts of 5 pulses counted by the events of bits 0-7; Reg28 "
                        "00h -> FFh 3 times: fail (Reg28: no interrupt; bit 3 not tested: the "
                        "levels step failed)");
}

TEST(Selftest, JsonGivesOneObjectPerStepAndPerBit) {
    SimCard sim;
    sim.withFaults(Faults("stuck 3=1"));
    const CliRun run = RunCli({"selftest", "--json"});
    EXPECT_EQ(run.status, 1);
    std::vector<QJsonObject> objects;
    for (const QString& line : Lines(run.out)) {
        QJsonParseError error{};
        objects.push_back(QJsonDocument::fromJson(line.toUtf8(), &error).object());
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    }
    // The error object also goes to standard output in JSON mode, which makes 29 lines.
    ASSERT_EQ(objects.size(), 3u + 24u + 1u + 1u); // steps, bits, the result, the error
    EXPECT_EQ(objects[0]["step"], "levels");
    EXPECT_EQ(objects[0]["result"], "fail");
    EXPECT_EQ(objects[0]["failedBits"], QJsonArray{3});
    EXPECT_EQ(objects[1]["step"], "timing");
    EXPECT_EQ(objects[1]["result"], "pass");
    EXPECT_EQ(objects[1]["untestedBits"], QJsonArray{3});
    EXPECT_EQ(objects[2]["step"], "interrupts");
    EXPECT_EQ(objects[2]["reg28"], "pass");
    // A passing bit carries only bit and result, while a failing bit adds the step and the
    // diagnosis. objects[6] is bit 3, because the three step objects come first.
    EXPECT_EQ(objects[3], (QJsonObject{{"bit", 0}, {"result", "pass"}}));
    EXPECT_EQ(
        objects[6],
        (QJsonObject{
            {"bit", 3}, {"result", "fail"}, {"step", "levels"}, {"diagnosis", "stuck at 1"}}));
    EXPECT_EQ(objects[27]["result"], "fail");
    EXPECT_EQ(objects[27]["failedBits"], QJsonArray{3});
    EXPECT_TRUE(objects[27]["seconds"].isDouble());
    EXPECT_EQ(objects[28], (QJsonObject{{"error", "selftest failed"}}));
}

// A card in use: port A and port C low drive, port B and port C high read, a train on bit 9,
// the event of bit 2 and Reg28 enabled.
void UseCard(SimCard& sim) {
    // PortConfig 8Ah is the value ExpectPutBack later wants back in the top byte of the port
    // block.
    RelOutPortB(0, Reg::PortConfig, 0x8A);
    RelOutPortB(0, Reg::PortA, 0x5A);
    RelOutPortB(0, Reg::PortC, 0x03);
    // The output control goes in by poke, which writes no trace line, so only the start of the
    // train is traced.
    sim.poke(Reg::BitReg(9, Reg::BitOutCtl), Reg::OutCtl::Continuous);
    RelOutPortL(0, Reg::PulseStart, Reg::PulseStartMask(9));
    RelOutPortB(0, Reg::BitReg(2, Reg::BitEventCfg), Reg::BitEventEnable);
    RelOutPortB(0, Reg::Reg28, 0xFF);
    // Empties the trace, so the trace ExpectPutBack gets holds only what the self-test's run
    // wrote.
    sim.trace();
}

// What the self-test writes last, whichever way it ends.
Trace PutBack() {
    Trace writes;
    // The generators of output bits 8-15 are stopped first by zeroing their count and output
    // control.
    for (uint32_t bit = 8; bit < 16; ++bit) {
        writes.push_back(TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitCount), 0, 2));
        writes.push_back(TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitOutCtl), 0, 2));
    }
    // FF00h is PulseStartMask(8) through PulseStartMask(15) together. The last argument is the
    // digit width: 8 for a long write and 2 for a byte.
    writes.push_back(TraceLine("RelOutPortL", Reg::PulseStart, 0xFF00, 8));
    // After that, every bit's event and count are cleared and Reg28 is zeroed. The directions are
    // restored before the latches of ports A and C are rewritten with the values UseCard wrote.
    for (uint32_t bit = 0; bit < 24; ++bit) {
        writes.push_back(TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitEventCfg), 0, 2));
        writes.push_back(TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitCount), 0, 2));
    }
    writes.push_back(TraceLine("RelOutPortB", Reg::Reg28, 0x00, 2));
    writes.push_back(TraceLine("RelOutPortB", Reg::PortConfig, 0x8A, 2));
    writes.push_back(TraceLine("RelOutPortB", Reg::PortA, 0x5A, 2));
    writes.push_back(TraceLine("RelOutPortB", Reg::PortC, 0x03, 2));
    return writes;
}

void ExpectPutBack(Trace trace) {
    // Reads are dropped. The self-test's writes must end with exactly PutBack, whatever came
    // before.
    std::erase_if(trace, [](const std::string& line) { return !line.starts_with("RelOut"); });
    const Trace expected = PutBack();
    ASSERT_GE(trace.size(), expected.size());
    EXPECT_EQ(Trace(trace.end() - long(expected.size()), trace.end()), expected);
    // One long read of the port block gives port A in the low byte, port C in bits 16-23, and the
    // configuration in the top byte.
    const uint32_t ports = RelInPortL(0, Reg::PortBlock);
    EXPECT_EQ(ports & 0xFF, 0x5Au) << "port A drives its latch again";
    EXPECT_EQ(ports >> 24, 0x8Au) << "the directions as found";
    EXPECT_EQ((ports >> 16) & 0x0F, 0x03u) << "port C low drives its latch again";
    EXPECT_EQ(RelInPortB(0, Reg::BitReg(2, Reg::BitEventCfg)), 0) << "events disabled";
    EXPECT_EQ(RelInPortB(0, Reg::Reg28), 0);
    // With port B driving again, its pins follow the latch: no generator runs on.
    ZarvikSim::UseManualClock(true);
    // 80h sets all the direction flags clear, which puts port B back to driving its pins.
    RelOutPortB(0, Reg::PortConfig, 0x80);
    const uint8_t first = RelInPortB(0, Reg::PortB);
    ZarvikSim::AdvanceClock(65535); // half the longest period: every running train changes level
    EXPECT_EQ(first, 0);
    EXPECT_EQ(RelInPortB(0, Reg::PortB), 0) << "generators stopped";
}

TEST(Selftest, LeavesTheCardAsItFoundItWhetherItPassesOrFails) {
    // Runs once healthy and once faulty. *faults is nonzero only for the faulty setting, which
    // must exit 1.
    for (const char* faults : {"", "stuck 3=1"}) {
        SCOPED_TRACE(faults);
        SimCard sim;
        sim.withFaults(Faults(faults));
        UseCard(sim);
        const CliRun run = RunCli({"selftest"});
        EXPECT_EQ(run.status, *faults ? 1 : 0) << run.out.toStdString();
        ExpectPutBack(sim.trace());
    }
}

// Interrupts that never end (a train that does not stop, or another program's) end each count at
// its ceiling instead of holding the self-test forever: here a backlog of two ceilings, one for
// what the card held before and one for bit 0.
TEST(Selftest, AnInterruptStormEndsEachCountAtItsCeiling) {
    SimCard sim;
    ZarvikSim::KeepTrace(false); // a line per interrupt taken
    // The ceiling is 65536. Two ceilings are pending on card 0, so later bits still count their 5
    // and only bit 0 fails.
    constexpr uint64_t Ceiling = 1 << 16;
    ZarvikSim::RaiseInterrupts(0, 2 * Ceiling);
    const CliRun run = RunCli({"selftest"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FailedBitLines(run),
              QStringList{QString("bit 0: %1 interrupts where 5 were expected").arg(Ceiling)})
        << run.out.toStdString();
}

TEST(Selftest, AFailedWaitForInterruptsEndsWithItsCodeAndPutsTheCardBack) {
    SimCard sim;
    UseCard(sim);
    // The next wait on card 0 fails with code 31, which the message prints in hex as Error 1F.
    ZarvikSim::FailNextWait(0, 31);
    const CliRun run = RunCli({"selftest"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zarvik-io: waiting for interrupts failed: Error 1F\n");
    // The failure ends the run before the interrupts step line and the bit verdicts, yet the card
    // is still put back.
    EXPECT_EQ(Lines(run.out).size(), 2) << "the levels and timing steps, no verdicts";
    ExpectPutBack(sim.trace());
}

TEST(Selftest, CtrlCPutsTheCardBackAndSaysSo) {
    SimCard sim;
    UseCard(sim);
    // Records the Ctrl+C handling in force before the run, so the test can check it is restored
    // afterwards.
    const uintptr_t before = StopSignalHandling();
    // Ctrl+C in the middle of the interrupts step, as bit 0's event has just been enabled.
    const std::string bit0Enabled =
        TraceLine("RelOutPortB", Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable, 2);
    // The hook raises the stop as the self-test enables bit 0's event, so the stop lands in the
    // middle of the interrupts step.
    ZarvikSim::OnTraceLine([bit0Enabled](const std::string& line) {
        if (line == bit0Enabled)
            RaiseStopSignal();
    });
    // The run goes on another thread with a 60-second limit, so a self-test that never stops fails
    // the test instead of hanging it.
    auto selftest = std::async(std::launch::async, [] { return RunCli({"selftest"}); });
    ASSERT_EQ(selftest.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const CliRun run = selftest.get();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zarvik-io: selftest interrupted; the card is as it was found\n");
    const QStringList lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2) << "the levels and timing steps, no verdicts";
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("timing: ")));
    ExpectPutBack(sim.trace());
    EXPECT_EQ(StopSignalHandling(), before); // Ctrl+C ends the program again
}

} // namespace
