// zarvik-io against the simulated card: it writes and reads exactly what the windows write and
// read for the same settings, shows their texts, counts interrupts exactly, and refuses bad input
// without touching the card.

#include "CliRun.h"
#include "ComCtrls.h"
#include "FunctionWindowTest.h"
#include "PulseInUnit.h"
#include "PulseOutArithmetic.h"
#include "PulseOutUnit.h"
#include "PulseOutWindowTest.h"
#include "QtPrinters.h"
#include "StdCtrls.h"
#include "StopSignal.h"
#include "SwitchBoxUnit.h"
#include "UnitParsing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// Runs with the standard output on `device`; `out` stays empty.
CliRun RunCliWritingTo(QIODevice& device, const QStringList& arguments) {
    // The program's standard output goes to `device` and its errors to `run.err`. The flush moves
    // everything written to the error stream into `run.err` before `run` is returned; the stream's
    // own destructor would run only afterwards.
    CliRun run;
    QTextStream out(&device);
    QTextStream err(&run.err);
    // The program name goes in front as the first argument, as in argv, so `arguments` holds only
    // what follows it on a command line.
    run.status = RunZarvikIo(QStringList{QStringLiteral("zarvik-io")} + arguments, out, err);
    err.flush();
    return run;
}

// The trace without the card list's queries, which every command on a card starts with.
Trace CardAccesses(Trace trace) {
    // Every command on a card lists the cards first, and a window opened by the fixture does not.
    // Dropping those query lines lets a program's trace be compared line for line with a window's
    // trace.
    std::erase_if(trace, [](const std::string& line) {
        return line.starts_with("GetNumCards") || line.starts_with("QueryCardInfo");
    });
    return trace;
}

// Writes only: what a refused command must not have made.
Trace Writes(const Trace& trace) {
    Trace writes;
    // Only lines starting with "RelOut" are kept: the RelOutPort and RelOutPortB writes. Reads
    // such as RelInPortL are dropped, so an empty result means the card was left unchanged.
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(writes),
                 [](const std::string& line) { return line.starts_with("RelOut"); });
    return writes;
}

// A fresh card between the window's run and the program's, both starting from `config`.
void FreshCard(SimCard& sim, uint8_t config) {
    // Tracing is switched on after the reset, so the program's run is recorded from its first
    // access onward.
    ZarvikSim::Reset();
    ZarvikSim::KeepTrace(true);
    // The port configuration is set after the reset, so the program starts from the same `config`
    // that the window's run was given.
    sim.portConfig(config);
}

// A value that the program parses back to exactly `value`.
QString Exact(double value) {
    // Seventeen significant digits are enough for any double to round-trip, so the text parses
    // back to the very same value and cannot round to a neighbouring tick.
    return QString::number(value, 'g', 17);
}

// ---- pulse ----

class ZarvikIoPulseTest : public PulseOutWindowTest {};

// For each case the pulse-output window is set up and its Go button clicked; then the same
// settings are given as command-line arguments on a fresh card. Both must leave identical card
// accesses.
TEST_F(ZarvikIoPulseTest, WritesWhatTheWindowWritesForTheSameSettings) {
    // Each case gives a window setting and its command-line equivalent. With `bySides`, `first`
    // and `second` are the active and inactive sides in ticks; otherwise they are the period and
    // the duty-track position in ticks.
    const struct {
        int bit;
        int count; // 256: continuous
        bool highGoing;
        bool autoOutput;
        bool bySides;
        int32_t first;  // period, or active side
        int32_t second; // duty position, or inactive side
    } cases[] = {
        {8, 256, false, false, false, 250, 125}, // the window as it opens
        {11, 1, true, false, false, 3, 1},
        {15, 255, false, true, false, 65'536, 1},
        {10, 17, true, false, false, 65'536, 65'535},
        {13, 2, false, false, false, 1'000, 333},
        {9, 17, false, false, true, 1, 65'535},
        {12, 256, true, true, true, 300, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << c.bit << ", " << c.first << "/" << c.second);
        // `Open` gives a fresh pulse-output window on the fixture's simulated card, so each case
        // starts from the window's opening state.
        TPulseOutForm& window = Open();
        // The count track's position 256 stands for a continuous train, which the command line
        // spells `--continuous` instead of `--count 256`.
        window.PulseCountTrack->SetPosition(c.count);
        // Combo item 1 is the high-going direction and item 0 the low-going one, matching
        // `--high-going` or its absence.
        window.PulseDirCombo->SetItemIndex(c.highGoing ? 1 : 0);
        // A checked auto-output box corresponds to `--no-start`: the train is programmed but not
        // started.
        window.AOPCheck->SetChecked(c.autoOutput);
        // The bit is the first positional argument after the command, for example "pulse 8".
        QStringList arguments{QStringLiteral("pulse"), QString::number(c.bit)};
        arguments << (c.count == 256
                          ? QStringList{QStringLiteral("--continuous")}
                          : QStringList{QStringLiteral("--count"), QString::number(c.count)});
        if (c.highGoing)
            arguments << QStringLiteral("--high-going");
        if (c.autoOutput)
            arguments << QStringLiteral("--no-start");
        // Sides are set on the HiLoSheet page in ticks of 8 ns. For case {9, …, 1, 65535} the
        // program gets "--active 8ns --inactive 524280ns".
        if (c.bySides) {
            window.TimePages->SetActivePage(window.HiLoSheet);
            window.ActiveSideTrack->SetPosition(c.first);
            window.InactiveSideTrack->SetPosition(c.second);
            arguments << QStringLiteral("--active") << QString::number(c.first * 8) + "ns"
                      << QStringLiteral("--inactive") << QString::number(c.second * 8) + "ns";
        } else {
            // The frequency track runs the opposite way to the period, so period `first` sits at
            // position FreqTrackTop − first. For {13, …, 1000, 333} the program gets a frequency
            // of TicksPerSecond / 1000 and a duty of 33.3%.
            window.FreqTrack->SetPosition(FreqTrackTop - c.first);
            window.DutyTrack->SetPosition(c.second);
            arguments << QStringLiteral("--freq") << Exact(TicksPerSecond / c.first) + "Hz"
                      << QStringLiteral("--duty") << Exact(100.0 * c.second / c.first) + "%";
        }
        // The ASSERT stops the case before a null button is clicked when the bit has no Go button.
        ASSERT_NE(GoButtonOfBit(c.bit), nullptr);
        window.GoButtonClick(GoButtonOfBit(c.bit));
        // The window's trace is taken before Close, so only the Go click's accesses and any before
        // it are compared, not what closing the window does.
        const Trace windowTrace = sim.trace();
        window.Close();

        // A fresh card gives the program the same starting state the window had, so any difference
        // in the traces comes from the writes themselves.
        FreshCard(sim, 0x9B);
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // Once the card-list queries are removed, the program must make exactly the window's
        // accesses, in the same order and with the same values.
        EXPECT_EQ(CardAccesses(sim.trace()), windowTrace);
        // In period mode the duty position is the active side and the rest of the period is the
        // inactive side. For {13, …, 1000, 333} that gives active 333 and inactive 667 ticks.
        const int32_t active = c.bySides ? c.first : c.second;
        const int32_t inactive = c.bySides ? c.second : c.first - c.second;
        // "tick" matches both "1 tick" and "N ticks", so the check holds whatever the count.
        EXPECT_TRUE(run.out.contains(QStringLiteral("active side %1 tick").arg(active)))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("inactive side %1 tick").arg(inactive)))
            << run.out.toStdString();
    }
}

TEST(ZarvikIoPulse, PrintsWhatWasProgrammedInTheWindowsTexts) {
    SimCard sim;
    const CliRun run = RunCli({"pulse", "8", "--freq", "300kHz", "--duty", "33%", "--count", "3"});
    EXPECT_EQ(run.status, 0);
    // 416.67 ticks → 417; 33 % of 417 = 137.61 → 138.
    EXPECT_EQ(run.out, "bit 8: 3 Pulses, Low-Going, started\n"
                       "active side 138 ticks (1.1µs), inactive side 279 ticks (2.23µs), "
                       "period 417 ticks\n"
                       "frequency 300kHz, duty cycle 33.09%\n");
    // One µs is 125 ticks of 8 ns and 3 µs is 375 ticks. The period is therefore 500 ticks, or 4
    // µs, which is 250 kHz with 125 of 500 ticks active, a duty of 25%.
    const CliRun json = RunCli({"--json", "pulse", "14", "--continuous", "--active", "1us",
                                "--inactive", "3us", "--no-start"});
    EXPECT_EQ(json.status, 0);
    // The whole output is parsed as one JSON document, so the program must print a single object
    // for this command.
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object["activeTicks"].toInt(), 125);
    EXPECT_EQ(object["inactiveTicks"].toInt(), 375);
    EXPECT_EQ(object["frequency"].toString(), "250kHz");
    EXPECT_EQ(object["duty"].toString(), "25%");
    EXPECT_TRUE(object["continuous"].toBool());
    // `--no-start` shows up as "started": false even though the train is programmed.
    EXPECT_FALSE(object["started"].toBool());
}

TEST(ZarvikIoPulse, WritesAndReadsNumbersWithAPointInEveryLocale) {
    SimCard sim;
    // A default-constructed QLocale copies the current default, so the default can be restored
    // after the test.
    const QLocale saved;
    // The German locale writes a decimal comma. This checks that the program reads and prints
    // numbers with a point, whatever the default locale is.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    // The LocaleChange event tells the application the default has changed, so anything that
    // reacts to it sees German during the runs.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    const CliRun json = RunCli({"--json", "pulse", "8", "--freq", "1.91kHz", "--duty", "33%"});
    // Reading the trace here discards the JSON run's accesses, so `programmed` holds only the text
    // run's writes.
    sim.trace();
    const CliRun text = RunCli({"pulse", "8", "--freq", "1.91kHz", "--duty", "33%"});
    const Trace programmed = Writes(sim.trace());
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // What the program printed, it reads back: the same ticks again.
    const CliRun readBack =
        RunCli({"pulse", "8", "--freq", object["frequency"].toString(), "--duty", "33%"});
    const Trace programmedAgain = Writes(sim.trace());
    // The old locale is restored and announced before any check, so the rest of the tests run in
    // it whatever these checks find.
    QLocale::setDefault(saved);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);

    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    // A point, not a comma, even under the German default.
    EXPECT_EQ(object["frequency"].toString(), "1.91kHz");
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("frequency 1.91kHz, duty cycle 33%")) << text.out.toStdString();
    // At 1.91 kHz a period is about 523.6 µs, and 33% of it is about 172.8 µs, shown to three
    // digits as 173µs.
    EXPECT_TRUE(text.out.contains("(173µs)")) << text.out.toStdString();
    EXPECT_EQ(readBack.status, 0) << readBack.err.toStdString();
    // The printed frequency programs exactly the same register values as the original input.
    EXPECT_EQ(programmedAgain, programmed);
    // That is one write more than the four a `--no-start` pulse makes further down.
    EXPECT_EQ(programmed.size(), 5u) << testing::PrintToString(programmed);
}

// ---- config, get, set ----

class ZarvikIoPortTest : public FunctionWindowTest<TSwitchBoxForm> {
protected:
    // The fixture opens the switch box form on its simulated card.
    ZarvikIoPortTest()
        : FunctionWindowTest(SwitchBoxForm) {}
    // The switch box's accesses for an action, then the program's for a command, on fresh cards
    // that both start from `config` and `latches`.
    void ExpectSameAccesses(uint8_t config, uint8_t portBLatch,
                            const std::function<void(TSwitchBoxForm&)>& action,
                            const QStringList& command) {
        // The latch is poked before the window opens, because the window reads the port block when
        // it opens.
        sim.poke(Reg::PortB, portBLatch);
        TSwitchBoxForm& window = Open(config);
        // Discarding the trace here drops the opening reads, so `windowTrace` holds only the
        // action's own accesses.
        sim.trace();
        action(window);
        const Trace windowTrace = sim.trace();
        window.Close();
        // Delivering pending deferred deletions removes a window whose close scheduled its
        // deletion, before the program runs on the reset card.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The card is reset, so the latch has to be poked again to give the program the window's
        // starting state.
        FreshCard(sim, config);
        sim.poke(Reg::PortB, portBLatch);
        const CliRun run = RunCli(command);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        Trace cliTrace = CardAccesses(sim.trace());
        // The switch box read the port block when it opened; the program reads it first, and,
        // switching a bit of port B, the last pulse start (no other bit of it may send pulses).
        Trace reads{TraceLine("RelInPortL", Reg::PortBlock,
                              uint32_t(config) << 24 | uint32_t(portBLatch) << 8, 8)};
        // Only `set` also reads the pulse-start register, to see whether the bit it switches is
        // sending pulses.
        if (command.front() == "set")
            reads.push_back(TraceLine("RelInPortL", Reg::PulseStart, 0, 8));
        // The split below must not run past the end when the program made fewer accesses than the
        // expected reads.
        ASSERT_GE(cliTrace.size(), reads.size());
        // Everything after the program's own reads must match the window's accesses exactly.
        const auto own = cliTrace.begin() + std::ptrdiff_t(reads.size());
        EXPECT_EQ(Trace(cliTrace.begin(), own), reads);
        EXPECT_EQ(Trace(own, cliTrace.end()), windowTrace);
    }
};

TEST_F(ZarvikIoPortTest, ConfigWritesTheModeSetTheSwitchBoxWrites) {
    const struct {
        const char* name;
        uint8_t config;
        // A pointer to the radio member, so one loop can click a different button of the same form
        // in each case.
        TRadioButton* TSwitchBoxForm::*radio;
        QStringList command;
    } cases[] = {
        {"port B an output", 0x9B, &TSwitchBoxForm::OutputRadioB, {"config", "b=out"}},
        {"port C high an output", 0x9B, &TSwitchBoxForm::OutputRadioCHi, {"config", "chi=out"}},
        {"port A an input", 0x80, &TSwitchBoxForm::InputRadioA, {"config", "a=in"}},
        {"port C low an input", 0x80, &TSwitchBoxForm::InputRadioCLo, {"config", "clo=in"}},
        {"the direction it has: nothing", 0x9B, &TSwitchBoxForm::InputRadioA, {"config", "a=in"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `(window.*c.radio)` picks the case's radio button on the open window, and checking it
        // makes the switch box write.
        ExpectSameAccesses(
            c.config, 0, [&](TSwitchBoxForm& window) { (window.*c.radio)->SetChecked(true); },
            c.command);
    }
}

TEST_F(ZarvikIoPortTest, SetWritesThePortByteTheSwitchBoxWrites) {
    // Port B latch 0x41: switching bit 3 (DIO 11) writes 0x49; clearing bit 0 writes 0x40.
    ExpectSameAccesses(
        0x80, 0x41,
        [](TSwitchBoxForm& window) { window.HighButtonClick(window.BitControls[1][3].HighButton); },
        {"set", "b.3=1"});
    // Level and bit may also be separate arguments, "b.0 0", instead of "b.0=0".
    ExpectSameAccesses(
        0x80, 0x41,
        [](TSwitchBoxForm& window) { window.LowButtonClick(window.BitControls[1][0].LowButton); },
        {"set", "b.0", "0"});
}

TEST_F(ZarvikIoPortTest, GetReadsThePortBlockAsTheSwitchBoxPolls) {
    // The latch is poked before the window opens, so the poll has a non-zero port B to read.
    sim.poke(Reg::PortB, 0x5A);
    TSwitchBoxForm& window = Open(0x80);
    sim.trace();
    // The timer handler is called by hand, which gives exactly one poll without waiting for the
    // timer.
    window.ReadTimeTimer(&window);
    const Trace poll = sim.trace();
    // Whether the command names every port, one port or one bit, the program reads the same port
    // block once, as one poll does.
    for (const char* what : {"all", "b", "b.1"}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(RunCli({"get", what}).status, 0);
        EXPECT_EQ(CardAccesses(sim.trace()), poll);
    }
}

TEST(ZarvikIoPorts, MeasureAndPulseKeepTheOutputLatches) {
    SimCard sim;
    // The directions are set before the latches, since `set` refuses a port that is an input.
    ASSERT_EQ(RunCli({"config", "a=in", "b=out", "c=out"}).status, 0);
    ASSERT_EQ(RunCli({"set", "b", "0x5A"}).status, 0);
    ASSERT_EQ(RunCli({"set", "c", "0xF0"}).status, 0);
    // The setup accesses are discarded, so only the measure and pulse runs are checked.
    sim.trace();
    // The ports already have the directions these need: no mode-set, which would clear the latches.
    EXPECT_EQ(RunCli({"measure", "0"}).status, 0);
    EXPECT_EQ(RunCli({"pulse", "12", "--no-start"}).status, 0);
    const uint32_t bit = 12;
    // Only the pulse's own registers are written: the count, the output control, and active and
    // inactive sides of 125 ticks each. No mode-set appears, so the latches keep 0x5A and 0xF0.
    EXPECT_EQ(Writes(sim.trace()),
              (Trace{TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitCount), 1, 2),
                     TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitOutCtl), 0, 2),
                     TraceLine("RelOutPort", Reg::BitReg(bit, Reg::BitActiveTime), 125, 4),
                     TraceLine("RelOutPort", Reg::BitReg(bit, Reg::BitInactiveTime), 125, 4)}));
    // Port A is an input and reads 0x5A from port B through the loopback. Port C still holds 0xF0,
    // so neither latch was cleared.
    EXPECT_EQ(RunCli({"get", "all"}).out, "a=0x5A b=0x5A c=0xF0\n");
}

TEST(ZarvikIoPorts, ShowDirectionsAndLevelsAndReachTheLoopback) {
    SimCard sim;
    // A card started with no configuration shows every port as an input.
    EXPECT_EQ(RunCli({"config"}).out, "a=in b=in chi=in clo=in\n");
    // "c" sets both halves of port C, which are still shown as chi and clo.
    EXPECT_EQ(RunCli({"config", "b=out", "c=in"}).out, "a=in b=out chi=in clo=in\n");
    EXPECT_EQ(RunCli({"set", "b", "0x5A"}).out, "b=0x5A\n");
    // Port B's pins drive port A's through the loopback cable.
    EXPECT_EQ(RunCli({"get", "a"}).out, "0x5A\n");
    // Setting bit 0 of 0x5A gives 0x5B, and the new whole-port value is printed.
    EXPECT_EQ(RunCli({"set", "b.0=1"}).out, "b=0x5B\n");
    EXPECT_EQ(RunCli({"get", "a.0"}).out, "1\n");
    EXPECT_EQ(RunCli({"get"}).out, "a=0x5B b=0x5B c=0x00\n");
    const CliRun json = RunCli({"get", "--json"});
    // In JSON the values are plain numbers: 0x5B is 91.
    EXPECT_EQ(json.out, "{\"a\":91,\"b\":91,\"c\":0}\n");
}

// ---- measure ----

class ZarvikIoMeasureTest : public FunctionWindowTest<TPulseInForm> {
protected:
    // The fixture opens the pulse-input form on its simulated card.
    ZarvikIoMeasureTest()
        : FunctionWindowTest(PulseInForm) {}
};

TEST_F(ZarvikIoMeasureTest, ShowsThePulseInputWindowsTextsForATrainFromPulse) {
    // With a manual clock, time moves only through `advance`, so the program and the window read
    // the same counters.
    sim.manualClock();
    // Bit 8 runs at 250 kHz with 75% duty, which is 3 µs active and 1 µs inactive; through the
    // loopback bit 0 measures it.
    ASSERT_EQ(
        RunCli({"pulse", "8", "--continuous", "--high-going", "--freq", "250kHz", "--duty", "75%"})
            .status,
        0);
    // Bit 10 sends 500 µs active and 100 µs inactive, a 600 µs period, which shows on bit 2 as
    // 1.67kHz.
    ASSERT_EQ(RunCli({"pulse", "10", "--continuous", "--high-going", "--active", "500us",
                      "--inactive", "100us"})
                  .status,
              0);
    sim.advance(1'000'000);
    // The program runs first, then the window is opened in the matching mode and polled once, and
    // their texts are compared bit by bit.
    for (const bool highLow : {true, false}) {
        SCOPED_TRACE(highLow ? "high / low" : "PWM");
        const CliRun run = highLow ? RunCli({"measure"}) : RunCli({"measure", "--pwm"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        TPulseInForm& window = Open(0x99); // as the program left it: A in, B out
        // Radio index 0 is the high/low reading and index 1 the PWM one, matching `measure`
        // without and with `--pwm`.
        window.InBitModeRadios->SetItemIndex(highLow ? 0 : 1);
        window.PollTimeTimer(&window);
        QStringList expected;
        // The window's texts; where it has no frequency (no complete cycle yet) the program
        // shows no pulse either, not the window's "0ns / 0ns".
        for (int bit = 0; bit < 8; ++bit) {
            const QString frequency = window.InBitRows[bit].FreqReadout->Caption();
            // The window's two-dash text marks a bit with no frequency yet, and for such a bit the
            // program shows the dashes in the pulse column too.
            const QString pulse = frequency == QStringLiteral("\u2014\u2014")
                                      ? frequency
                                      : window.InBitRows[bit].PulseReadout->Caption();
            expected << QStringLiteral("Bit %1  %2  %3").arg(bit).arg(pulse, frequency);
        }
        // Trimming drops the final newline, so the split gives exactly eight lines for the eight
        // bits.
        EXPECT_EQ(run.out.trimmed().split('\n'), expected);
        window.Close();
        // Deferred deletions are delivered so the window is destroyed before the next round opens
        // a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const CliRun two = RunCli({"measure", "0", "2"});
    // Naming bits prints only those, in the given order, each in the same format as the full list.
    EXPECT_EQ(two.out, "Bit 0  3µs / 1µs  250kHz\nBit 2  500µs / 100µs  1.67kHz\n");
}

TEST(ZarvikIoMeasure, ShowsNoValueBeforeACycleAndMarksFullRegisters) {
    SimCard sim;
    sim.portConfig(0x90);
    // Bit 1's active register holds its largest value, 65,535, so it prints as at least 524µs. 100
    // ticks is 800 ns, and the period of 65,635 ticks, about 525 µs, gives 1.9kHz.
    sim.measured(1, Reg::BitActiveTime, 65'535).measured(1, Reg::BitInactiveTime, 100);
    sim.measured(1, Reg::BitPeriod, 65'635);
    // Bit 2 has 50 ticks, or 400 ns, active and a full inactive register. A full 32-bit period is
    // about 34.4 s, which gives at most 0.0291Hz.
    sim.measured(2, Reg::BitActiveTime, 50).measured(2, Reg::BitInactiveTime, 65'535);
    sim.measured(2, Reg::BitPeriod, 0xFFFF'FFFF);
    // Setup accesses are discarded, so the later check of writes sees only the measure command.
    sim.trace();
    const CliRun run = RunCli({"measure", "0", "1", "2"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Bit 0  \u2014\u2014  \u2014\u2014\n"
                       "Bit 1  \u2265524µs / 800ns  1.9kHz\n"
                       "Bit 2  400ns / \u2265524µs  \u22640.0291Hz\n");
    // Measuring needs port A as an input. The card already had it, so the program wrote nothing.
    EXPECT_EQ(Writes(sim.trace()), Trace{}); // port A was an input already
    const QJsonObject json =
        QJsonDocument::fromJson(RunCli({"measure", "2", "--json"}).out.toUtf8()).object();
    // JSON names the saturated registers of bit 2: its inactive side and its period.
    EXPECT_EQ(json["bits"][0]["saturated"].toArray(), (QJsonArray{"lowTicks", "periodTicks"}));
}

TEST(ZarvikIoMeasure, WatchReadsAgainEvery100Milliseconds) {
    SimCard sim;
    // The watch lasts 350 ms and reads every 100 ms.
    const CliRun run = RunCli({"measure", "1", "--watch", "350ms", "--json"});
    EXPECT_EQ(run.status, 0);
    // Readings at once and at 100, 200 and 300 ms, one JSON line each.
    EXPECT_EQ(run.out.count('\n'), 4) << run.out.toStdString();
    // A raw string literal keeps the JSON quotes unescaped. Each reading is one JSON object for
    // the single bit measured.
    EXPECT_TRUE(run.out.startsWith(R"({"bits":[{"bit":1,)")) << run.out.toStdString();
}

// ---- monitor ----

class ZarvikIoMonitor : public ::testing::Test {
protected:
    // Port A is set as an input and port B as an output, so bit 8's pulses reach bit 0 through the
    // loopback. `sim` is a member, so it exists before this body runs.
    ZarvikIoMonitor() { EXPECT_EQ(RunCli({"config", "a=in", "b=out"}).status, 0); }
    // Runs the command on a thread of its own; returns once its worker waits for an interrupt.
    std::future<CliRun> StartMonitor(const QStringList& arguments) {
        // The lambda copies `arguments`, because the thread may outlive the caller's list.
        auto run = std::async(std::launch::async, [arguments] { return RunCli(arguments); });
        const auto hangGuard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every millisecond until the card has a waiting call. The 60-second guard keeps a
        // program that never waits from hanging the test.
        while (ZarvikSim::WaitingCalls(0) == 0 && std::chrono::steady_clock::now() < hangGuard)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Exactly one wait must be pending, otherwise pulses sent now could be missed or counted
        // twice.
        EXPECT_EQ(ZarvikSim::WaitingCalls(0), 1);
        return run;
    }
    static CliRun Result(std::future<CliRun>& run) {
        // The run must finish within 60 seconds before its result is taken.
        EXPECT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return run.get();
    }

    // Every test of this fixture and its constructor use this one simulated card.
    SimCard sim;
};

// The last JSON line: the total once the worker has ended.
QJsonObject Total(const CliRun& run) {
    // `section` with −1 takes the last line of the trimmed output, where the total stands after
    // any per-interrupt lines.
    return QJsonDocument::fromJson(run.out.trimmed().section('\n', -1).toUtf8()).object();
}

// Each case sends a train on bit 8 while the monitor waits. The last case sends 200 pulses but
// asks for only 5.
TEST_F(ZarvikIoMonitor, CountsTheInterruptsOfATrainExactly) {
    const struct {
        int pulses;
        int count;
    } cases[] = {{1, 1}, {5, 5}, {200, 200}, {200, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pulses << " pulses, --count " << c.count);
        // StartMonitor returns once the monitor is waiting, so no pulse is sent before the events
        // are enabled.
        auto monitor = StartMonitor({"monitor", "--json", "--count", QString::number(c.count)});
        // Each pulse of bit 8 rises once on bit 0, whose event the monitor enabled.
        SendPulse(8, c.pulses, true, 2, 2, false);
        const CliRun run = Result(monitor);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // The count reached ends the waits: none taken beyond it, so none lost.
        EXPECT_EQ(Total(run)["total"].toInt(), c.count) << run.out.toStdString();
        EXPECT_EQ(Total(run)["status"].toString(), "Count reached");
        // The card reports as many interrupts taken as were counted, so none were taken and
        // dropped.
        EXPECT_EQ(ZarvikSim::InterruptsTaken(0), uint64_t(c.count));
        // The next case starts on a fresh card with A in and B out, which resets the interrupt
        // count.
        FreshCard(sim, 0x99); // A in, B out
    }
}

TEST_F(ZarvikIoMonitor, EnablesTheEventsAsTheWindowDoes) {
    sim.trace();
    // With no interrupts, a 10 ms timeout ends the run at once and still counts as success.
    ASSERT_EQ(RunCli({"monitor", "--timeout", "10ms"}).status, 0);
    Trace perBit;
    // Each of the 24 bits gets its event configuration and then its count written, 48 writes in
    // this order.
    for (uint32_t bit = 0; bit < 24; ++bit) {
        perBit.push_back(TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitEventCfg), 0x82, 2));
        perBit.push_back(TraceLine("RelOutPortB", Reg::BitReg(bit, Reg::BitCount), 0x02, 2));
    }
    EXPECT_EQ(Writes(sim.trace()), perBit);
    // With `--base28`, only Reg28 is written: first 00h, then FFh, and no bit registers.
    ASSERT_EQ(RunCli({"monitor", "--base28", "--timeout", "10ms"}).status, 0);
    EXPECT_EQ(Writes(sim.trace()), (Trace{TraceLine("RelOutPortB", Reg::Reg28, 0x00, 2),
                                          TraceLine("RelOutPortB", Reg::Reg28, 0xFF, 2)}));
}

TEST_F(ZarvikIoMonitor, Base28CountsItsEventOnEveryRun) {
    // Reg28 raises its event going from 00h to FFh: the second run finds FFh left by the first.
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        // A count of 1 with a 2-second timeout: the run ends as soon as the Reg28 event arrives.
        const CliRun monitor = RunCli({"monitor", "--base28", "--count", "1", "--timeout", "2s"});
        EXPECT_EQ(monitor.status, 0) << monitor.err.toStdString();
        EXPECT_TRUE(monitor.out.startsWith("total 1 interrupts in ")) << monitor.out.toStdString();
        EXPECT_TRUE(monitor.out.endsWith(" (Count reached)\n")) << monitor.out.toStdString();
    }
    // One interrupt per run, two in total, since each run causes its own event.
    EXPECT_EQ(ZarvikSim::InterruptsTaken(0), 2u);
}

TEST_F(ZarvikIoMonitor, EndsOnItsTimeoutAndSaysWhetherTheCountCame) {
    // No pulses and no count: the run ends on its timeout with total 0, and exit status 0.
    const CliRun quiet = RunCli({"monitor", "--json", "--timeout", "100ms"});
    EXPECT_EQ(quiet.status, 0) << quiet.err.toStdString();
    EXPECT_EQ(Total(quiet)["total"].toInt(), 0);
    EXPECT_EQ(Total(quiet)["status"].toString(), "Timeout");

    // Three interrupts are asked for, but only two pulses are sent, so the 300 ms timeout must end
    // the run.
    auto monitor = StartMonitor({"monitor", "--count", "3", "--timeout", "300ms"});
    SendPulse(8, 2, true, 2, 2, false);
    const CliRun short_ = Result(monitor);
    // However the threads ran: fewer than three, each one taken counted, and the status says so.
    const uint64_t taken = ZarvikSim::InterruptsTaken(0);
    EXPECT_LE(taken, 2u);
    // A timeout before the requested count is reached gives status 1, unlike the countless run
    // above.
    EXPECT_EQ(short_.status, 1);
    EXPECT_EQ(short_.err, QStringLiteral("zarvik-io: %1 of 3 interrupts seen\n").arg(taken));
    EXPECT_TRUE(short_.out.startsWith(QStringLiteral("total %1 interrupts in ").arg(taken)))
        << short_.out.toStdString();
    EXPECT_TRUE(short_.out.endsWith(" (Timeout)\n")) << short_.out.toStdString();
}

TEST_F(ZarvikIoMonitor, EndsCleanlyOnCtrlC) {
    // The current stop-signal handling is saved and compared at the end, so the monitor must put
    // it back.
    const uintptr_t before = StopSignalHandling();
    auto monitor = StartMonitor({"monitor", "--json"});
    SendPulse(8, 7, true, 2, 2, false);
    // The stop signal goes out while the monitor waits and some of the seven pulses may still be
    // arriving.
    RaiseStopSignal();
    const CliRun run = Result(monitor);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(Total(run)["status"].toString(), "Aborted");
    // Every interrupt taken before the stop is counted.
    EXPECT_EQ(uint64_t(Total(run)["total"].toInt()), ZarvikSim::InterruptsTaken(0));
    EXPECT_EQ(StopSignalHandling(), before); // Ctrl+C ends the program again
}

TEST_F(ZarvikIoMonitor, AFailedWaitEndsWithItsCode) {
    // The next wait on card 0 fails with code 31, printed in hexadecimal as "Error 1F".
    ZarvikSim::FailNextWait(0, 31);
    // A bare number is accepted as a timeout, unlike the `--active` values refused further down.
    const CliRun run = RunCli({"monitor", "--timeout", "60"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zarvik-io: waiting for interrupts failed: Error 1F\n");
}

// Wherever the stop finds the worker, the total carries the worker's true status, never the
// "Error 0" that a worker leaves behind when its end goes unreported.
TEST_F(ZarvikIoMonitor, EachStopPointEndsWithItsTrueStatus) {
    const struct {
        const char* where;
        int runs;
        std::function<CliRun()> run;
        int status;
        const char* end;
    } cases[] = {
        {"before its start report: a timeout that has passed at once", 20,
         [] {
             return RunCli({"monitor", "--json", "--timeout", "1us"});
         },
         0, "Timeout"},
        {"waiting for an interrupt: Ctrl+C", 1,
         [this] {
             auto monitor = StartMonitor({"monitor", "--json"});
             RaiseStopSignal();
             return Result(monitor);
         },
         0, "Aborted"},
        {"between interrupts of a storm: the timeout", 1,
         [this] {
             // A continuous train on bit 8 gives a steady stream of interrupts, so the timeout
             // falls between two of them.
             sim.continuousTrain(8, 1, 1);
             return RunCli({"monitor", "--json", "--timeout", "200ms"});
         },
         0, "Timeout"},
        {"a failed wait", 1,
         [this] {
             auto monitor = StartMonitor({"monitor", "--json"});
             ZarvikSim::FailNextWait(0, 31);
             return Result(monitor);
         },
         1, "Error 1F"},
    };
    for (const auto& c : cases)
        for (int round = 0; round < c.runs; ++round) {
            SCOPED_TRACE(testing::Message() << c.where << ", run " << round);
            FreshCard(sim, 0x99); // A in, B out
            // No trace is kept for these runs; only the card's interrupt count is checked.
            ZarvikSim::KeepTrace(false);
            const CliRun run = c.run();
            EXPECT_EQ(run.status, c.status) << run.err.toStdString();
            // The total; an error's line may follow it.
            QJsonObject total;
            // Only the object with a "total" key is kept, since an error line may follow it.
            for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
                if (const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
                    object.contains("total"))
                    total = object;
            EXPECT_EQ(total["status"].toString(), QString(c.end)) << run.out.toStdString();
            // `toInteger` reads the total as a 64-bit value, matching the card's 64-bit count.
            EXPECT_EQ(uint64_t(total["total"].toInteger()), ZarvikSim::InterruptsTaken(0));
        }
}

// ---- bad input ----

TEST(ZarvikIoBadInput, EachGetsAClearMessageAndItsStatusAndWritesNothing) {
    const struct {
        QStringList arguments;
        int status;
        const char* message;
        // Left null, the case runs on the default simulated cards. Otherwise the list is parsed
        // and replaces them.
        const char* cards = nullptr; // ZARVIK_SIM_CARDS-style list, when not the default
    } cases[] = {
        {{}, 2, "no command given (zarvik-io --help lists them)"},
        {{"blink"}, 2, "unknown command \"blink\" (zarvik-io --help lists them)"},
        {{"get", "--speed"}, 2, "Unknown option 'speed'. (zarvik-io --help tells more)"},
        {{"pulse", "8", "--freq", "fast"}, 2, "--freq fast: a frequency such as 500kHz"},
        {{"pulse", "8", "--freq", "5 parsecs"}, 2, "--freq 5 parsecs: a frequency such as 500kHz"},
        {{"pulse", "8", "--freq", "100MHz"},
         2,
         "--freq 100MHz is above the highest frequency the card sends, 62.5MHz (a period of 2 "
         "ticks)"},
        {{"pulse", "8", "--freq", "1kHz"},
         2,
         "--freq 1kHz is below the lowest frequency the card sends, 1.91kHz (a period of 65536 "
         "ticks)"},
        {{"pulse", "8", "--duty", "0.1%"},
         2,
         "--duty 0.1% leaves no active tick in a period of 250 ticks; the lowest duty cycle "
         "there is 0.4% (1 tick)"},
        {{"pulse", "8", "--freq", "62.5MHz", "--duty", "80%"},
         2,
         "--duty 80% leaves no inactive tick in a period of 2 ticks; the highest duty cycle there "
         "is 50% (1 tick active)"},
        {{"pulse", "8", "--duty", "150%"},
         2,
         "--duty 150% leaves no inactive tick in a period of 250 ticks; the highest duty cycle "
         "there is 99.6% (249 ticks active)"},
        {{"pulse", "8", "--active", "1ns"},
         2,
         "--active 1ns is shorter than one tick; the shortest side is 8ns (1 tick)"},
        {{"pulse", "8", "--inactive", "1ms"},
         2,
         "--inactive 1ms is longer than the card's longest side, 524µs (65535 ticks)"},
        {{"pulse", "8", "--active", "5"}, 2, "--active 5: a time such as 1us or 125ns"},
        // Beyond the card's limits by less than the rounding to whole ticks: refused all the same.
        {{"pulse", "8", "--freq", "83MHz"},
         2,
         "--freq 83MHz is above the highest frequency the card sends, 62.5MHz (a period of 2 "
         "ticks)"},
        {{"pulse", "8", "--active", "4ns"},
         2,
         "--active 4ns is shorter than one tick; the shortest side is 8ns (1 tick)"},
        {{"pulse", "8", "--inactive", "524.284us"},
         2,
         "--inactive 524.284us is longer than the card's longest side, 524µs (65535 ticks)"},
        {{"pulse", "8", "--duty", "0.3%"},
         2,
         "--duty 0.3% leaves no active tick in a period of 250 ticks; the lowest duty cycle "
         "there is 0.4% (1 tick)"},
        // A duty cycle the card sends never reads 0 % or 100 %.
        {{"pulse", "8", "--freq", "1.9073486328125kHz", "--duty", "0.001%"},
         2,
         "--duty 0.001% leaves no active tick in a period of 65536 ticks; the lowest duty cycle "
         "there is 0.00153% (1 tick)"},
        {{"pulse", "8", "--freq", "1.9073486328125kHz", "--duty", "99.9999%"},
         2,
         "--duty 99.9999% leaves no inactive tick in a period of 65536 ticks; the highest duty "
         "cycle there is 99.998% (65535 ticks active)"},
        {{"pulse", "8", "--active", "1us", "--freq", "1MHz"},
         2,
         "give either --freq/--duty or --active/--inactive"},
        {{"pulse", "8", "--count", "0"}, 2, "--count 0: a number from 1 to 255"},
        {{"pulse", "8", "--count", "256"}, 2, "--count 256: a number from 1 to 255"},
        {{"pulse", "8", "--count", "3", "--continuous"}, 2, "give either --count or --continuous"},
        {{"pulse", "16"}, 2, "bit 16: pulses go out on bits 8 to 15 (port B)"},
        {{"pulse", "7"}, 2, "bit 7: pulses go out on bits 8 to 15 (port B)"},
        {{"pulse"}, 2, "pulse needs the bit to send on, 8 to 15"},
        {{"measure", "8"}, 2, "bit 8: pulses are measured on bits 0 to 7 (port A)"},
        {{"measure", "--watch", "-1"}, 2, "--watch -1: a time above 0, such as 5, 2.5s or 300ms"},
        {{"measure", "--watch", "0"}, 2, "--watch 0: a time above 0, such as 5, 2.5s or 300ms"},
        {{"set", "b", "256"}, 2, "\"256\": a port value is 0 to 255, such as 0x5A or 0b01011010"},
        {{"set", "b", "0x1G"}, 2, "\"0x1G\": a port value is 0 to 255, such as 0x5A or 0b01011010"},
        {{"set", "b.8=1"}, 2, "\"b.8\": a bit of a port is 0 to 7, as in b.3"},
        {{"set", "b.3=2"}, 2, "\"2\": a level is 0 or 1"},
        {{"set", "d", "1"}, 2, "\"d\": a port is a, b or c"},
        {{"set", "b"},
         2,
         "set needs a port and a value (set b 0x5A) or a bit and a level (set b.3=1)"},
        {{"config", "b=sideways"}, 2, "\"b=sideways\": a direction such as a=in or b=out"},
        {{"config", "e=in"}, 2, "\"e=in\": the ports are a, b, c, chi and clo"},
        {{"get", "a", "a.3"}, 2, "a and a.3 overlap: give the port or its bits"},
        {{"set", "b.3=1", "11=0"}, 2, "b.3 and 11 name the same bit"},
        {{"measure", "1", "a.1"}, 2, "a.1 names bit 1 a second time"},
        // Messages that name the real problem; duplicates and conflicts refused.
        {{"set", "b", "-1"}, 2, "\"-1\": a negative number; no value here is below 0"},
        {{"measure", "0", "1", "2", "3", "4", "5", "6", "7", "8"},
         2,
         "bit 8: pulses are measured on bits 0 to 7 (port A)"},
        {{"measure", "0", "0"}, 2, "0 names bit 0 a second time"},
        {{"pulse", QString(100'000, '9')},
         2,
         "argument 2 has 100000 characters; none of zarvik-io's needs more than 256"},
        {{"config", "a=in", "a=out"}, 2, "\"a=out\": a direction given twice for the same port"},
        {{"config", "c=in", "chi=out"},
         2,
         "\"chi=out\": a direction given twice for the same port"},
        {{"--card", "5", "cards"}, 2, "--card: cards takes no card"},
        {{"cards", "--card", "0"}, 2, "--card: cards takes no card"},
        {{"--card", "0", "get", "--card", "1"}, 2, "--card is given twice (0, 1)"},
        {{"pulse", "8", "--freq", "1MHz", "--freq", "2MHz"},
         2,
         "--freq is given twice (1MHz, 2MHz)"},
        {{"--card", "x", "get"}, 2, "--card x: a card number such as 0"},
        // The card refuses, or there is none to drive.
        {{"set", "a", "1"},
         1,
         "port a is an input: nothing written (zarvik-io config a=out makes it an output)"},
        {{"set", "c.2=1"},
         1,
         "port clo is an input: nothing written (zarvik-io config clo=out makes it an output)"},
        {{"set", "b.3=1", "a.0=1"},
         1,
         "port b is an input: nothing written (zarvik-io config b=out makes it an output)"},
        {{"--card", "7", "get"}, 1, "no card 7: the driver reports 2 card(s)"},
        {{"get"},
         1,
         "no supported card among the 0 the driver reports (zarvik-io cards lists them)",
         ""},
        {{"--card", "1", "pulse", "8"}, 1, "card 1: <Error 5 Querying>", "Bench=0E57;!5"},
        {{"pulse", "8", "--card", "1"},
         1,
         "card 1 is not one this program drives: [1] Scope [1234]",
         "Bench=0E57;Scope=1234"},
        {{"get"},
         1,
         "no supported card among the 1 the driver reports (zarvik-io cards lists them)",
         "Scope=1234"},
    };
    // Each case gets a new card, and the program must give exactly its message on the error
    // output, nothing on the standard output, and no writes. The cases just beyond the limits show
    // that rounding to whole ticks does not let a value through: 83MHz is about 1.5 ticks, 4ns is
    // half a tick, and 524.284us is 65,535.5 ticks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        SimCard sim;
        if (c.cards) {
            std::string errors;
            // Parse errors are collected in `errors` and not checked, since every list here is
            // well formed.
            sim.withCards(ZarvikSim::ParseCardList(c.cards, errors));
        }
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // Every message begins with "zarvik-io: " and ends with a newline.
        EXPECT_EQ(run.err, QStringLiteral("zarvik-io: ") + QString::fromUtf8(c.message) + "\n");
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(Writes(sim.trace()), Trace{});
    }
}

TEST(ZarvikIoBadInput, JsonErrorsAreJsonToo) {
    // --json anywhere on the line, also where the line cannot be parsed.
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--json", "pulse", "3"}, "bit 3: pulses go out on bits 8 to 15 (port B)"},
        {{"--json", "--card"}, "Missing value after '--card'. (zarvik-io --help tells more)"},
        {{"--json", "--bogus", "cards"}, "Unknown option 'bogus'. (zarvik-io --help tells more)"},
        {{"pulse", "8", "--freq", "--json"}, "--freq --json: a frequency such as 500kHz"},
        {{"get", "--json", "--speed"}, "Unknown option 'speed'. (zarvik-io --help tells more)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        SimCard sim;
        const CliRun run = RunCli(c.arguments);
        // Status 2 for each of these, including lines that could not be parsed at all.
        EXPECT_EQ(run.status, 2);
        // With `--json` the same message also appears on the standard output, as one compact
        // object followed by a newline.
        EXPECT_EQ(run.out, QJsonDocument(QJsonObject{{"error", QString::fromUtf8(c.message)}})
                                   .toJson(QJsonDocument::Compact) +
                               "\n");
        EXPECT_EQ(run.err, QStringLiteral("zarvik-io: ") + QString::fromUtf8(c.message) + "\n");
        // Even with JSON output, a refused line writes nothing to the card.
        EXPECT_EQ(Writes(sim.trace()), Trace{});
    }
}

TEST(ZarvikIoBadInput, AnOutputThatCannotBeWrittenIsAnError) {
    SimCard sim;
    // Every write to /dev/full fails with a "no space" error.
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered, so the program's write fails at once instead of when a buffer is flushed later.
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const CliRun run = RunCliWritingTo(full, {"get", "a"});
    EXPECT_EQ(run.status, 1);
    // The system's own words for a full device ("No space left on device" here, "Disk full." on
    // Windows).
    QFile probe(QStringLiteral("/dev/full"));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // A second handle to /dev/full gets the system's error text, which the program must print
    // after its own prefix.
    ASSERT_EQ(probe.write("x", 1), -1);
    ASSERT_FALSE(probe.errorString().isEmpty());
    EXPECT_EQ(run.err, "zarvik-io: writing the output failed: " + probe.errorString() + "\n");
    // The card was read once, with the port block of card 0, before the output failed.
    EXPECT_EQ(CardAccesses(sim.trace()), Trace{"RelInPortL 0 0x0000 0x9B000000"});
    QBuffer closed; // not open: every write fails
    // A QBuffer that was never opened refuses every write, so failing JSON output gives status 1
    // as well.
    EXPECT_EQ(RunCliWritingTo(closed, {"--json", "config"}).status, 1);
}

// ---- cards, help ----

TEST(ZarvikIoCards, ListsTheCardsAsTheCardSelectionShowsThem) {
    SimCard sim;
    std::string errors;
    // Four cards: an unsupported one, a supported one, one whose query fails with code 2, and
    // another supported one.
    sim.withCards(ZarvikSim::ParseCardList("Scope=1234;Bench=0E57;!2;Spare=2E50", errors));
    // The first supported card is the default. The failed query prints its error in place of name
    // and code.
    EXPECT_EQ(RunCli({"cards"}).out, "[0] Scope [1234]  (not supported)\n"
                                     "[1] Bench [0E57]  (default)\n"
                                     "[2] <Error 2 Querying>\n"
                                     "[3] Spare [2E50]\n");
    const QJsonObject json =
        QJsonDocument::fromJson(RunCli({"cards", "--json"}).out.toUtf8()).object();
    // JSON gives the default card's index and, for each card, its error or whether it is
    // supported.
    EXPECT_EQ(json["default"].toInt(), 1);
    EXPECT_EQ(json["cards"][2]["error"].toString(), "<Error 2 Querying>");
    EXPECT_EQ(json["cards"][0]["supported"].toBool(), false);
    // Every command on a card takes the default one, as the application selects it.
    sim.trace();
    RunCli({"get"});
    // The get went to card 1, the default, and not to card 0.
    EXPECT_EQ(CardAccesses(sim.trace()), Trace{"RelInPortL 1 0x0000 0x9B000000"});
}

TEST(ZarvikIoHelp, EveryCommandHasItsHelp) {
    SimCard sim;
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"cards", "config", "get", "set", "pulse", "measure", "monitor"}) {
        SCOPED_TRACE(command);
        // In the overview each command starts an indented line: a newline, two spaces, then the
        // name and a space.
        EXPECT_TRUE(help.out.contains(QStringLiteral("\n  %1 ").arg(command)));
        const CliRun own = RunCli({command, "--help"});
        EXPECT_EQ(own.status, 0);
        // Each command's own help starts with a usage line giving the global options, then the
        // command.
        EXPECT_TRUE(own.out.startsWith(
            QStringLiteral("Usage: zarvik-io [--card N] [--json] %1 [options]").arg(command)))
            << own.out.toStdString();
    }
    EXPECT_TRUE(RunCli({"pulse", "--help"}).out.contains("--no-start"));
    const QJsonObject json =
        QJsonDocument::fromJson(RunCli({"--json", "pulse", "--help"}).out.toUtf8()).object();
    // With `--json`, the help text is the value of a "help" field.
    EXPECT_TRUE(json["help"].toString().contains("--no-start"));
    // An empty trace shows that no help run accessed the card, not even to list the cards.
    EXPECT_EQ(sim.trace(), Trace{}); // help touches no card
}

// ---- units ----

TEST(ZarvikIoUnits, ParsesEngineeringUnits) {
    const struct {
        // Each case names the parser to use, so frequency, time and percent cases share one loop.
        std::optional<double> (*parse)(const QString&);
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {ParseFrequency, "500kHz", 500e3},
        {ParseFrequency, "0.5 MHz", 0.5e6},
        {ParseFrequency, "2000", 2000},
        {ParseFrequency, "1.5e3hz", 1500},
        {ParseFrequency, "62.5mhz", 62.5e6},
        {ParseFrequency, "-5kHz", std::nullopt},
        {ParseFrequency, "kHz", std::nullopt},
        {ParseFrequency, "5 kHz x", std::nullopt},
        {ParseFrequency, "1e999", std::nullopt},
        {ParseFrequency, "nan", std::nullopt},
        {ParseTime, "1us", 1e-6},
        {ParseTime, "1µs", 1e-6},
        {ParseTime, "125ns", 125e-9},
        {ParseTime, "2 ms", 2e-3},
        {ParseTime, ".5s", 0.5},
        {ParseTime, "5", std::nullopt},
        {ParseTime, "5min", std::nullopt},
        {ParsePercent, "50%", 0.5},
        {ParsePercent, "12.5", 0.125},
        {ParsePercent, "50%%", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = c.parse(QString::fromUtf8(c.text));
        // The ASSERT stops a case before its value is compared when the parser accepted or refused
        // the wrong text.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        // `value_or(0)` makes both sides 0 for a refused text, so one comparison covers both
        // outcomes.
        EXPECT_DOUBLE_EQ(value.value_or(0), c.value.value_or(0));
    }
    EXPECT_EQ(ParseUnsigned("0x5A", 255), 0x5Au);
    EXPECT_EQ(ParseUnsigned("0b0101", 255), 5u);
    // A leading zero gives a decimal value, so "010" is 10 and not 8.
    EXPECT_EQ(ParseUnsigned("010", 255), 10u); // decimal, not octal
    EXPECT_EQ(ParseUnsigned("256", 255), std::nullopt);
    // A plus sign is refused, so a port value is digits only, or a 0x or 0b prefix.
    EXPECT_EQ(ParseUnsigned("+1", 255), std::nullopt);
    EXPECT_EQ(ParseUnsigned("0x", 255), std::nullopt);
    // A number too large for any integer type is refused, not wrapped around.
    EXPECT_EQ(ParseUnsigned("99999999999999999999999", 255), std::nullopt);
}

} // namespace
