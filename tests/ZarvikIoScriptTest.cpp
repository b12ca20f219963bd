// What bench scripts expect of zarvik-io: one way to name bits, several targets in one call,
// start and stop of pulse outputs, and info on every bit.

#include "BitNames.h"
#include "CliError.h"
#include "CliRun.h"
#include "QtPrinters.h"
#include "SimCard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Trace = std::vector<std::string>;

// Keeps only the register writes, the lines beginning "RelOut".
Trace Writes(Trace trace) {
    std::erase_if(trace, [](const std::string& line) { return !line.starts_with("RelOut"); });
    return trace;
}

// The register accesses, without the card list's queries.
Trace Accesses(Trace trace) {
    // Lines starting "Rel" are reads and writes; everything else is dropped.
    std::erase_if(trace, [](const std::string& line) { return !line.starts_with("Rel"); });
    return trace;
}

// The message of the usage error that `parse` throws; empty when it throws none.
template <class Parse> QString UsageMessage(Parse&& parse) {
    // Any exception other than TCliError is not caught here and fails the test. A TCliError with
    // another status fails the expectation but still returns its message.
    try {
        parse();
    } catch (const TCliError& error) {
        EXPECT_EQ(error.Status, TExitStatus::UsageError);
        return error.Message;
    }
    return {};
}

TEST(BitNames, NumbersAndPortBitsNameTheSameBits) {
    const struct {
        const char* text;
        std::optional<int> bit;
    } cases[] = {
        {"0", 0},    {"23", 23},    {"11", 11}, {"b.3", 11}, {"B.3", 11}, {"a.0", 0},
        {"c.7", 23}, {" c.0 ", 16}, {"24", {}}, {"-1", {}},  {"03", {}},  {"0x3", {}},
        {"b.8", {}}, {"d.1", {}},   {"b3", {}}, {"", {}},
    };
    // A bit is given either as decimal 0 to 23 with no leading zero or as port letter, dot and 0
    // to 7, where port p bit n is 8p + n: b.3 is 8 + 3 = 11 and c.7 is 16 + 7 = 23. Letter case
    // and outer spaces are ignored. "b3", hex, 24 and d.1 give no bit.
    for (const auto& c : cases)
        EXPECT_EQ(ParseBitName(QString::fromLatin1(c.text)), c.bit) << c.text;
    // The reverse gives the lower-case port form.
    EXPECT_EQ(PortBitName(11), "b.3");
    EXPECT_EQ(PortBitName(16), "c.0");
}

TEST(BitNames, RangesAndRepeatsAreRefused) {
    // Bits come back in the order named. Each set limits what is allowed: 8 to 15 for pulse
    // outputs, 0 to 7 for measuring.
    EXPECT_EQ(ParseBits({"8", "b.7", "b.1"}, PulseOutputBits), (std::vector<int>{8, 15, 9}));
    EXPECT_EQ(ParseBits({"a.3", "0"}, MeasuredBits), (std::vector<int>{3, 0}));
    EXPECT_EQ(UsageMessage([] { ParseBits({"7"}, PulseOutputBits); }),
              "bit 7: pulses go out on bits 8 to 15 (port B)");
    EXPECT_EQ(UsageMessage([] { ParseBits({"b.0"}, MeasuredBits); }),
              "bit b.0: pulses are measured on bits 0 to 7 (port A)");
    // A repeat is reported under its second name, here b.1 after 9.
    EXPECT_EQ(UsageMessage([] {
                  ParseBits({"9", "b.1"}, PulseOutputBits);
              }),
              "b.1 names bit 9 a second time");
}

TEST(BitNames, TargetsThatOverlapAreRefused) {
    // Parses each name in turn, then checks the whole list, returning the first usage message or
    // an empty one if all pass.
    const auto overlap = [](QStringList names) {
        return UsageMessage([&] {
            std::vector<TTarget> targets;
            for (const QString& name : names)
                targets.push_back(ParseTarget(name));
            RefuseOverlaps(targets);
        });
    };
    // "11.0" already fails at parsing, before any overlap check.
    EXPECT_EQ(overlap({"a", "b.3", "c", "11.0"}),
              "\"11.0\": a port (a, b, c) or a bit (0 to 23, or a.0 to c.7)");
    EXPECT_EQ(overlap({"a", "b.3", "c", "b.4", "0"}), "a and 0 overlap: give the port or its bits");
    EXPECT_EQ(overlap({"b.3", "11"}), "b.3 and 11 name the same bit");
    // Port letters fold to lower case, so "B" and "b" are the same port.
    EXPECT_EQ(overlap({"B", "b"}), "b and b name the same port");
    // A port alongside bits of other ports is no overlap.
    EXPECT_EQ(overlap({"a", "b.3", "c", "b.4"}), "");
}

TEST(ZarvikIoTargets, GetReadsSeveralTargetsAtOneMoment) {
    SimCard sim;
    ASSERT_EQ(RunCli({"config", "a=in", "b=out", "c=out"}).status, 0);
    ASSERT_EQ(RunCli({"set", "b", "0x5A"}).status, 0);
    sim.trace();
    // One block read serves all four targets. 0x90005A5A holds configuration 0x90, port C 0x00,
    // and 0x5A on both B and A, A getting B's pins through the cable. 0x5A is 01011010, so b.3 and
    // bit 12 (b.4) are 1.
    const CliRun run = RunCli({"get", "a", "B.3", "c", "12"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "a=0x5A b.3=1 c=0x00 12=1\n");
    EXPECT_EQ(Accesses(sim.trace()), (Trace{"RelInPortL 0 0x0000 0x90005A5A"}));
    EXPECT_EQ(RunCli({"get", "11"}).out, "1\n") << "one target: its value alone";
    EXPECT_EQ(RunCli({"get", "a.1", "--json"}).out, "{\"a.1\":1}\n");
    // JSON gives numbers, 0x5A as 90, and the keys come out sorted, as QJsonObject keeps them.
    EXPECT_EQ(RunCli({"get", "b", "3", "--json"}).out, "{\"3\":1,\"b\":90}\n");
}

TEST(ZarvikIoTargets, SetWritesEachPortOnceAfterCheckingEveryTarget) {
    SimCard sim;
    ASSERT_EQ(RunCli({"config", "a=in", "b=out", "c=out"}).status, 0);
    ASSERT_EQ(RunCli({"set", "b=0xF0"}).status, 0);
    sim.trace();
    // Bits of one port are merged into one write. b goes from 0xF0, with b.0 set and b.7 cleared,
    // to 0x71. c gets c.4 and c.7 (23), 0x10 + 0x80 = 0x90.
    const CliRun run = RunCli({"set", "b.0=1", "c.4=1", "B.7=0", "23=1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "b=0x71 c=0x90\n");
    EXPECT_EQ(Writes(sim.trace()), (Trace{TraceLine("RelOutPortB", Reg::PortB, 0x71, 2),
                                          TraceLine("RelOutPortB", Reg::PortC, 0x90, 2)}));
    EXPECT_EQ(RunCli({"get", "a"}).out, "0x71\n") << "through the cable";
}

class ZarvikIoPulseControl : public ::testing::Test {
protected:
    // With the manual clock, simulated time moves only through sim.advance, so pulse timings are
    // exact. Port A is the input that the cable feeds from port B.
    ZarvikIoPulseControl() {
        sim.manualClock();
        EXPECT_EQ(RunCli({"config", "a=in", "b=out"}).status, 0);
    }
    // Reads the period register of the given bit. Tests call it with port A bits 1 and 2, which
    // the cable ties to bits 9 and 10.
    uint32_t PeriodOn(int bit) { return RelInPortL(0, Reg::BitReg(uint32_t(bit), Reg::BitPeriod)); }
    SimCard sim;
};

TEST_F(ZarvikIoPulseControl, StartsWhatNoStartProgrammedAndStopsIt) {
    // Bits 9 and b.2 (10) are programmed but held back by --no-start.
    for (const char* bit : {"9", "b.2"})
        ASSERT_EQ(RunCli({"pulse", bit, "--continuous", "--active", "24ns", "--inactive", "40ns",
                          "--no-start"})
                      .status,
                  0);
    sim.advance(1000);
    EXPECT_EQ(PeriodOn(1), 0u) << "programmed, not started";
    sim.trace();
    const CliRun start = RunCli({"start", "b.1", "10"});
    EXPECT_EQ(start.status, 0);
    EXPECT_EQ(start.out, "started bits 9, 10\n");
    // Both start in one write whose mask holds bits 9 and 10: 0x200 + 0x400 = 0x600.
    EXPECT_EQ(Writes(sim.trace()), Trace{TraceLine("RelOutPortL", Reg::PulseStart, 0x600, 8)});
    sim.advance(1000);
    // 24 ns + 40 ns is 64 ns, which is 8 ticks at the 8 ns per tick that info's 80 ns = 10 ticks
    // also shows.
    EXPECT_EQ(PeriodOn(1), 8u);
    EXPECT_EQ(PeriodOn(2), 8u);

    const CliRun stop = RunCli({"stop", "9", "--json"});
    EXPECT_EQ(stop.status, 0);
    EXPECT_EQ(stop.out, "{\"stopped\":[9]}\n");
    // Stopping clears bit 9's count and output control, then writes the start register with bit
    // 9's mask alone, 0x200.
    EXPECT_EQ(Writes(sim.trace()),
              (Trace{TraceLine("RelOutPortB", Reg::BitReg(9, Reg::BitCount), 0, 2),
                     TraceLine("RelOutPortB", Reg::BitReg(9, Reg::BitOutCtl), 0, 2),
                     TraceLine("RelOutPortL", Reg::PulseStart, 0x200, 8)}));
    // Bit 9's pin follows its latch again, while bit 10 goes on.
    const uint8_t before = RelInPortB(0, Reg::PortA);
    // a.1 and a.2 carry bits 9 and 10 through the cable.
    sim.advance(3);
    const uint8_t after = RelInPortB(0, Reg::PortA);
    EXPECT_EQ(before & 0x02, 0);
    EXPECT_EQ(after & 0x02, 0);
    EXPECT_NE(before & 0x04, after & 0x04);
}

// A generator's pin shows its pulses, not its latch: switching another bit of port B would latch
// the pulse's momentary level.
TEST_F(ZarvikIoPulseControl, ABitBesideAGeneratorThatMayRunIsNotSwitchedAlone) {
    ASSERT_EQ(RunCli({"pulse", "8", "--count", "255", "--high-going", "--active", "1us",
                      "--inactive", "1us"})
                  .status,
              0);
    sim.advance(10); // within the first pulse: bit 8's pin is at its active level
    sim.trace();
    // Bit 3 shares port B with the generator on bit 8. Writing B's byte would need the latch,
    // which cannot be read back, so the command exits with 1 before any write.
    const CliRun refused = RunCli({"set", "b.3=1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zarvik-io: bit 8 may be sending pulses, and the card cannot read its "
                           "latch back: nothing written; set the whole port (set b VALUE) or stop "
                           "it first (stop 8)\n");
    EXPECT_EQ(Writes(sim.trace()), Trace{});

    EXPECT_EQ(RunCli({"set", "b.0=0"}).status, 0) << "the generator's own bit";
    EXPECT_EQ(RunCli({"set", "b", "0x08"}).status, 0) << "the whole port";
    ASSERT_EQ(RunCli({"stop", "8"}).status, 0);
    sim.trace();
    // After the stop, b.4 is merged into the latch 0x08 set just above, giving 0x18.
    const CliRun set = RunCli({"set", "b.4=1"});
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.out, "b=0x18\n");
    EXPECT_EQ(Writes(sim.trace()), Trace{TraceLine("RelOutPortB", Reg::PortB, 0x18, 2)});
    EXPECT_EQ(RunCli({"get", "b"}).out, "0x18\n") << "bit 8 follows its latch";
}

TEST_F(ZarvikIoPulseControl, BadBitsAreRefusedAndNothingIsWritten) {
    sim.trace();
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{"stop"}, "zarvik-io: name the bits, 8 to 15 or b.0 to b.7\n"},
        {{"start", "7"}, "zarvik-io: bit 7: pulses go out on bits 8 to 15 (port B)\n"},
        {{"stop", "8", "b.0"}, "zarvik-io: b.0 names bit 8 a second time\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        // Usage errors exit with 2, unlike the refusal beside a generator, which exits with 1.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.error);
    }
    EXPECT_EQ(Writes(sim.trace()), Trace{});
}

TEST(ZarvikIoInfo, ShowsEveryBitAsTheRegistersDo) {
    SimCard sim;
    sim.manualClock();
    ASSERT_EQ(RunCli({"config", "a=in", "b=out", "c=out"}).status, 0);
    // 80 ns and 240 ns show as 10 and 30 ticks. Bit 11, given no times, shows 125 ticks each and
    // is low-going without --high-going.
    ASSERT_EQ(RunCli({"pulse", "10", "--count", "3", "--high-going", "--active", "80ns",
                      "--inactive", "240ns"})
                  .status,
              0);
    ASSERT_EQ(RunCli({"pulse", "11", "--continuous", "--no-start"}).status, 0);
    ASSERT_EQ(RunCli({"set", "c", "0x21"}).status, 0);
    // Enables bit 2's event directly in its register, for info to report.
    RelOutPortB(0, Reg::BitReg(2, Reg::BitEventCfg), Reg::BitEventEnable);
    const CliRun run = RunCli({"info"});
    EXPECT_EQ(run.status, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines[2], "bit  2 (a.2)  in   level 1  event on");
    EXPECT_EQ(lines[8], "bit  8 (b.0)  out  level 0  latch 0  event off  pulses: not programmed");
    EXPECT_EQ(lines[10], "bit 10 (b.2)  out  level 1  latch 1  event off  pulses: 3 pulses, "
                         "high-going, 10 ticks / 30 ticks, started");
    EXPECT_EQ(lines[11], "bit 11 (b.3)  out  level 0  latch 0  event off  pulses: continuous, "
                         "low-going, 125 ticks / 125 ticks, not started");
    // Port C 0x21 sets bits 0 and 5, so c.0 and c.5 show level and latch 1.
    EXPECT_EQ(lines[16], "bit 16 (c.0)  out  level 1  latch 1  event off");
    EXPECT_EQ(lines[21], "bit 21 (c.5)  out  level 1  latch 1  event off");

    const QJsonArray bits =
        QJsonDocument::fromJson(RunCli({"info", "--json"}).out.toUtf8())["bits"].toArray();
    ASSERT_EQ(bits.size(), 24);
    EXPECT_EQ(bits[10]["name"], "b.2");
    EXPECT_EQ(bits[10]["direction"], "out");
    EXPECT_EQ(bits[10]["pulses"]["count"], 3);
    EXPECT_EQ(bits[10]["pulses"]["activeTicks"], 10);
    EXPECT_EQ(bits[10]["pulses"]["started"], true);
    EXPECT_EQ(bits[2]["event"], true);
    EXPECT_FALSE(bits[2].toObject().contains("latch")) << "an input has no latch to show";
}

} // namespace

namespace {

TEST(ZarvikIoOptions, ShortOptionsBeforeAndAfterTheCommand) {
    SimCard sim;
    ASSERT_EQ(RunCli({"config", "a=in", "b=out"}).status, 0);
    ASSERT_EQ(RunCli({"set", "b=0x5A"}).status, 0);
    // -c and -j stand for --card and --json and are taken before or after the command and its
    // targets.
    for (const QStringList& arguments :
         {QStringList{"-c", "0", "-j", "get", "a"}, QStringList{"get", "a", "-j", "-c", "0"},
          QStringList{"--card", "0", "get", "--json", "a"}}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "{\"a\":90}\n") << arguments.join(' ').toStdString();
    }
    sim.trace();
    for (const QStringList& arguments : {QStringList{"-v"}, QStringList{"--version"},
                                         QStringList{"get", "-v"}, QStringList{"selftest", "-v"}}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "zarvik-io 1.0.0\n") << arguments.join(' ').toStdString();
    }
    EXPECT_EQ(Accesses(sim.trace()), Trace{}) << "the version touches no register";
}

TEST(ZarvikIoOptions, HelpCommandIsTheCommandsHelp) {
    SimCard sim;
    // help COMMAND, COMMAND --help and COMMAND -h must print the same text.
    for (const char* command : {"get", "pulse", "selftest", "info", "stop"}) {
        const CliRun help = RunCli({"help", command});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, RunCli({command, "--help"}).out) << command;
        EXPECT_EQ(help.out, RunCli({command, "-h"}).out) << command;
    }
    EXPECT_EQ(RunCli({"help"}).out, RunCli({"--help"}).out);
    EXPECT_TRUE(RunCli({"help"}).out.contains("zarvik-io help COMMAND tells more"));
    const CliRun unknown = RunCli({"help", "blink"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "zarvik-io: unknown command \"blink\" (zarvik-io --help lists them)\n");
    const CliRun two = RunCli({"help", "get", "set"});
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.err, "zarvik-io: help takes one command, as in zarvik-io help pulse\n");
    EXPECT_EQ(Accesses(sim.trace()), Trace{}) << "help touches no register";
}

TEST(ZarvikIoMonitorLines, CarryATimestampAndQuietLeavesThemOut) {
    SimCard sim;
    // By default a line starts with the seconds elapsed, to one decimal. --utc gives an ISO time
    // with milliseconds and Z.
    const QRegularExpression elapsed(QStringLiteral(R"(^\d+\.\ds  0 interrupts  0/s$)"));
    const QRegularExpression utc(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z  0 interrupts  0/s$)"));
    const struct {
        QStringList options;
        const QRegularExpression* line; // null: no line before the total
    } cases[] = {
        {{}, &elapsed},
        {{"--utc"}, &utc},
        {{"--quiet"}, nullptr},
        {{"-q", "--utc"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun run = RunCli(QStringList{"monitor", "--timeout", "1.2"} + c.options);
        EXPECT_EQ(run.status, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With --quiet only the total line is left; otherwise the 1.2-second timeout gives one
        // line before the total.
        ASSERT_EQ(lines.size(), c.line ? 2 : 1) << run.out.toStdString();
        if (c.line) {
            EXPECT_TRUE(c.line->match(lines.first()).hasMatch()) << lines.first().toStdString();
        }
        EXPECT_TRUE(lines.last().startsWith(QLatin1String("total 0 interrupts in ")));
    }
    // The JSON's first line carries the time as text and the elapsed seconds as a number.
    const QJsonObject stamped =
        QJsonDocument::fromJson(RunCli({"monitor", "--timeout", "1.2", "--utc", "--json"})
                                    .out.section('\n', 0, 0)
                                    .toUtf8())
            .object();
    EXPECT_TRUE(utc.match(stamped["time"].toString() + "  0 interrupts  0/s").hasMatch());
    EXPECT_TRUE(stamped["seconds"].isDouble());
}

TEST(ZarvikIoMeasureJson, GivesNumbersBesideTheTexts) {
    SimCard sim;
    sim.manualClock();
    ASSERT_EQ(RunCli({"config", "a=in", "b=out"}).status, 0);
    ASSERT_EQ(
        RunCli({"pulse", "b.0", "--continuous", "--active", "3us", "--inactive", "1us"}).status, 0);
    // 10,000 ticks at 8 ns each is 80 µs, which spans 20 periods of 4 µs.
    sim.advance(10'000);
    const QJsonArray bits =
        QJsonDocument::fromJson(RunCli({"measure", "a.0", "1", "--json"}).out.toUtf8())["bits"]
            .toArray();
    ASSERT_EQ(bits.size(), 2);
    // Low-going: the active 3 µs are low.
    EXPECT_EQ(bits[0]["frequency"], "250kHz");
    EXPECT_EQ(bits[0]["frequencyHz"], 250000.0);
    EXPECT_EQ(bits[0]["periodSeconds"], 4e-6);
    EXPECT_EQ(bits[0]["highSeconds"], 1e-6);
    EXPECT_EQ(bits[0]["lowSeconds"], 3e-6);
    EXPECT_EQ(bits[0]["dutyRatio"], 0.25);
    for (const char* key : {"frequencyHz", "periodSeconds", "highSeconds", "dutyRatio"})
        EXPECT_TRUE(bits[1][key].isNull()) << key << ": nothing seen on bit 1";
    const QJsonArray pwm =
        QJsonDocument::fromJson(RunCli({"measure", "0", "--pwm", "--json"}).out.toUtf8())["bits"]
            .toArray();
    // --pwm still gives the ratio.
    EXPECT_EQ(pwm[0]["dutyRatio"], 0.25);
    EXPECT_FALSE(pwm[0].toObject().contains("highSeconds")) << "counts are no times";
}

} // namespace
