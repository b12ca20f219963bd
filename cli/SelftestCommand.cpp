// selftest: does every bit of the card and its loopback cable work? Three steps (levels, timing,
// interrupts), then one verdict per bit; the card is put back as it was found.

#include "CardOperations.h"
#include "CardTable.h"
#include "Commands.h"
#include "RegisterMap.h"
#include "SelftestSteps.h"
#include "StopSignal.h"
#include "Zarvik.h"

#include <QJsonArray>

#include <algorithm>

namespace {

using TClock = TStopSignal::TClock;

// Puts back the directions and the output latches it found, whichever way the test ends; the
// generators are left stopped and every event disabled.
class TFoundCard {
public:
    // Takes its snapshot of the directions and latches before RunSelftest quiets the card.
    TFoundCard()
        : ports_(ReadPortBlock()) {}
    // Quiets the card first, then writes the saved directions. The mode-set clears the latches, so
    // the saved latch bytes can only be written after it.
    ~TFoundCard() {
        QuietCard();
        const uint8_t config = ports_[Reg::PortConfig];
        RelOutPortB(CardNum, Reg::PortConfig, config); // a mode-set: it clears the latches
        // Only ports with at least one output bit get their latch byte back.
        for (int port = 0; port < Reg::PortCount; ++port)
            if (DrivesAny(config, port))
                RelOutPortB(CardNum, uint32_t(port), ports_[port]);
    }
    // Not copyable, so the card is put back exactly once.
    TFoundCard(const TFoundCard&) = delete;
    TFoundCard& operator=(const TFoundCard&) = delete;

private:
    // True when any of the port's eight bits is an output; port C with only its low half as output
    // counts.
    static bool DrivesAny(uint8_t config, int port) {
        for (int bit = 0; bit < Reg::BitsPerPort; ++bit)
            if (!Reg::Config::IsInput(config, uint32_t(port * Reg::BitsPerPort + bit)))
                return true;
        return false;
    }
    // The port block as read at construction; the byte at Reg::PortConfig holds the directions.
    TPortBytes ports_;
};

QString ResultWord(bool pass) {
    return pass ? QStringLiteral("pass") : QStringLiteral("fail");
}

// A bit whose finding text is empty passed; any text is a failure.
QList<int> FailedBits(const TBitFindings& findings) {
    QList<int> failed;
    for (const auto& [bit, finding] : findings)
        if (!finding.isEmpty())
            failed << bit;
    return failed;
}

QJsonArray BitsJson(const QList<int>& bits) {
    QJsonArray json;
    for (const int bit : bits)
        json.append(bit);
    return json;
}

QString BitList(const QList<int>& bits) {
    QStringList names;
    for (const int bit : bits)
        names << QString::number(bit);
    return (bits.size() == 1 ? QStringLiteral("bit ") : QStringLiteral("bits ")) +
           names.join(QStringLiteral(", "));
}

// The step's line: pass or fail, and what failed or was not tested.
void ReportStep(const TStepResult& step, const QList<int>& untested, TCliOutput& output) {
    const QList<int> failed = FailedBits(step.Findings);
    // A step without Reg28 does not check it; one with an empty Reg28 text passed that check.
    const bool reg28Fails = step.Reg28 && !step.Reg28->isEmpty();
    const bool pass = failed.isEmpty() && !reg28Fails;
    QStringList details;
    if (!failed.isEmpty())
        details << BitList(failed);
    if (reg28Fails)
        details << QStringLiteral("Reg28: ") + *step.Reg28;
    // Only the timing and interrupt steps are given untested bits.
    if (!untested.isEmpty())
        details << BitList(untested) + QStringLiteral(" not tested: the levels step failed");
    QString result = ResultWord(pass);
    if (!details.isEmpty())
        result += QStringLiteral(" (") + details.join(QStringLiteral("; ")) + QLatin1Char(')');
    QJsonObject json{{QStringLiteral("step"), step.Name},
                     {QStringLiteral("result"), ResultWord(pass)},
                     {QStringLiteral("tested"), step.Description},
                     {QStringLiteral("failedBits"), BitsJson(failed)},
                     {QStringLiteral("untestedBits"), BitsJson(untested)}};
    // The reg28 key appears only for steps that carry that check.
    if (step.Reg28)
        json[QStringLiteral("reg28")] = reg28Fails ? *step.Reg28 : ResultWord(true);
    output.Report(QStringLiteral("%1: %2: %3").arg(step.Name, step.Description, result), json);
}

// One line per bit: the first thing a step found wrong on it, or pass.
QList<int> ReportBits(const std::vector<TStepResult>& steps, TCliOutput& output) {
    // Walks all DioBitCount bits. The first step in run order with a non-empty finding gives the
    // bit's verdict, so a levels failure hides later findings on that bit.
    QList<int> failed;
    for (int bit = 0; bit < Reg::DioBitCount; ++bit) {
        QJsonObject json{{QStringLiteral("bit"), bit}};
        QString verdict;
        for (const TStepResult& step : steps) {
            const auto found = step.Findings.find(bit);
            if (found != step.Findings.end() && !found->second.isEmpty()) {
                verdict = found->second;
                json[QStringLiteral("step")] = step.Name;
                json[QStringLiteral("diagnosis")] = verdict;
                break;
            }
        }
        json[QStringLiteral("result")] = ResultWord(verdict.isEmpty());
        if (!verdict.isEmpty())
            failed << bit;
        output.Report(QStringLiteral("bit %1: %2")
                          .arg(bit)
                          .arg(verdict.isEmpty() ? ResultWord(true) : verdict),
                      json);
    }
    return failed;
}

// Runs the levels step first, then timing and interrupts on the bits the levels step allows, then
// one line per bit and a summary.
void RunSelftest(const QCommandLineParser& parser, TCliOutput& output) {
    Positionals(parser, 0);
    const auto start = TClock::now();
    TStopSignal stop;
    std::vector<TStepResult> steps;
    bool interrupted = false;
    {
        // This scope ends before any report or throw below, so the card is already put back when
        // the interrupted error claims it.
        const TFoundCard found;
        QuietCard();
        try {
            steps.push_back(TestLevels(stop));
            ReportStep(steps.back(), {}, output);
            // Bits below MeasuredBits that are missing from BitsToTime are reported as not tested
            // by the later steps.
            const std::vector<int> bits = BitsToTime(steps.front());
            QList<int> untested;
            for (int bit = 0; bit < Reg::MeasuredBits; ++bit)
                if (std::find(bits.begin(), bits.end(), bit) == bits.end())
                    untested << bit;
            // Each step gets the same stop signal and bit list and is reported as soon as it
            // returns.
            for (const auto step : {TestTiming, TestInterrupts}) {
                steps.push_back(step(stop, bits));
                ReportStep(steps.back(), untested, output);
            }
        } catch (const TSelftestInterrupted&) {
            interrupted = true;
        }
    }
    if (interrupted)
        throw CardError(QStringLiteral("selftest interrupted; the card is as it was found"));
    const QList<int> failed = ReportBits(steps, output);
    // The Reg28 verdict is taken from the last step run, the interrupt step.
    const bool reg28Fails = !steps.back().Reg28->isEmpty();
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    const bool pass = failed.isEmpty() && !reg28Fails;
    output.Report(
        QStringLiteral("selftest: %1 in %2 s")
            .arg(pass ? ResultWord(true)
                      : ResultWord(false) + QStringLiteral(" (") +
                            (failed.isEmpty() ? QStringLiteral("Reg28") : BitList(failed)) +
                            QLatin1Char(')'))
            .arg(QString::number(seconds, 'f', 2)),
        {{QStringLiteral("result"), ResultWord(pass)},
         {QStringLiteral("failedBits"), BitsJson(failed)},
         {QStringLiteral("reg28"), ResultWord(!reg28Fails)},
         {QStringLiteral("seconds"), seconds}});
    // Failure is raised as a CardError only after the per-bit lines and the summary have been
    // reported.
    if (!pass)
        throw CardError(QStringLiteral("selftest failed"));
}

} // namespace

TCommand SelftestCommand() {
    return {"selftest", "",
            "Test every bit of the card through its loopback cable: levels, timing, interrupts",
            true, RunSelftest};
}
