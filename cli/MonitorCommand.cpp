// monitor: enables the card's events and counts its interrupts with the event window's wait
// thread discipline, until a count, a timeout or Ctrl+C.

#include "CardOperations.h"
#include "CardTable.h"
#include "Commands.h"
#include "InterruptCount.h"
#include "InterruptWaitThread.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "StopSignal.h"
#include "Zarvik.h"

#include "LastError.h"

#include <QDateTime>

#include <atomic>
#include <limits>

namespace {

using TClock = TStopSignal::TClock;

// What the wait thread reports, read by the command; final once the thread has ended.
struct TTally {
    std::atomic<uint64_t> Count{0};
    std::atomic<bool> Ended{false};
    std::atomic<uint32_t> EndCode{0};
};

// Counts the interrupts; at the wanted count it stops waiting for more and wakes the command, as it
// does when it ends.
class TCountingThread : public TInterruptWaitThread {
public:
    TCountingThread(TTally& tally, TStopSignal& stop, uint64_t wanted)
        : tally_(tally)
        , stop_(stop)
        , wanted_(wanted) {}
    ~TCountingThread() override { StopAndWait(); }

protected:
    // Nothing is queued: there is always room.
    bool WaitForRoom(const std::stop_token& stop) override { return !stop.stop_requested(); }
    void ReportStart() override {}
    void ReportInterrupt() override {
        // Only this thread writes the count.
        const uint64_t count = CountedOneMore(tally_.Count.load(std::memory_order_relaxed));
        tally_.Count.store(count, std::memory_order_relaxed);
        if (count == wanted_) {
            Terminate(); // no further wait: the total is the count asked for
            stop_.Wake();
        }
    }
    void ReportEnd(uint32_t code) override {
        tally_.EndCode = code;
        tally_.Ended = true;
        stop_.Wake();
    }

private:
    TTally& tally_;
    TStopSignal& stop_;
    const uint64_t wanted_;
};

void Enable(const QCommandLineParser& parser) {
    if (parser.isSet(QStringLiteral("per-bit")) && parser.isSet(QStringLiteral("base28")))
        throw UsageError(QStringLiteral("give either --per-bit or --base28"));
    if (parser.isSet(QStringLiteral("base28"))) {
        // As the window's Base+28 "Disable", then its "Enable": the card raises its event as the
        // register goes from 00h to FFh, however an earlier run left it.
        RelOutPortB(CardNum, Reg::Reg28, 0x00);
        RelOutPortB(CardNum, Reg::Reg28, 0xFF);
    } else
        WriteBitEvents(Reg::BitEventEnable, Reg::BitCountEventEnable); // its "Per Bit" "Enable"
}

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// A line each second, stamped with the seconds since the start or, with --utc, the wall time.
void ReportRunning(TCliOutput& output, uint64_t count, uint64_t rate, TClock::time_point start,
                   bool utc) {
    const double elapsed = SecondsSince(start);
    QJsonObject json{{QStringLiteral("count"), qint64(count)},
                     {QStringLiteral("rate"), qint64(rate)},
                     {QStringLiteral("seconds"), elapsed}};
    QString stamp = QString::number(elapsed, 'f', 1) + QLatin1Char('s');
    if (utc) {
        stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        json[QStringLiteral("time")] = stamp;
    }
    output.Report(QStringLiteral("%1  %2 interrupts  %3/s").arg(stamp).arg(count).arg(rate), json);
}

// Why the count ended, besides a failed wait.
enum class TEndReason { CountReached, Timeout, Aborted };

QString EndReasonText(TEndReason reason) {
    switch (reason) {
    case TEndReason::CountReached:
        return QStringLiteral("Count reached");
    case TEndReason::Timeout:
        return QStringLiteral("Timeout");
    case TEndReason::Aborted:
        break;
    }
    return WaitEndText(ERROR_OPERATION_ABORTED); // Ctrl+C: "Aborted", as the window says
}

// The total once the thread has ended; a failed wait or a count not reached is an error.
void ReportTotal(TCliOutput& output, const TTally& tally, uint64_t wanted, TEndReason reason,
                 TClock::time_point start) {
    const uint64_t total = tally.Count;
    const uint32_t code = tally.EndCode;
    const QString status =
        code == ERROR_OPERATION_ABORTED ? EndReasonText(reason) : WaitEndText(code);
    const double elapsed = SecondsSince(start);
    output.Report(QStringLiteral("total %1 interrupts in %2s (%3)")
                      .arg(total)
                      .arg(QString::number(elapsed, 'f', 1), status),
                  {{QStringLiteral("total"), qint64(total)},
                   {QStringLiteral("seconds"), elapsed},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("code"), qint64(code)}});
    if (code != ERROR_OPERATION_ABORTED)
        throw CardError(QStringLiteral("waiting for interrupts failed: %1").arg(status));
    if (total < wanted)
        throw CardError(QStringLiteral("%1 of %2 interrupts seen").arg(total).arg(wanted));
}

void RunMonitor(const QCommandLineParser& parser, TCliOutput& output) {
    Positionals(parser, 0);
    const uint64_t wanted = parser.isSet(QStringLiteral("count"))
                                ? UnsignedOption(parser, QStringLiteral("count"), 1,
                                                 std::numeric_limits<int32_t>::max())
                                : 0;
    std::optional<TClock::time_point> deadline;
    const TClock::time_point start = TClock::now();
    if (parser.isSet(QStringLiteral("timeout")))
        deadline = start + DurationOption(parser, QStringLiteral("timeout"));
    // Ctrl+C stops the count from here on; the events are enabled once it can.
    TStopSignal stop;
    Enable(parser);
    TTally tally;
    auto thread = TThread::CreateRunning<TCountingThread>(tally, stop, wanted);
    uint64_t lastCount = 0;
    TEndReason reason = TEndReason::Aborted;
    for (auto nextReport = start + std::chrono::seconds(1);;) {
        stop.Wait(deadline ? std::min(nextReport, *deadline) : nextReport);
        const uint64_t count = tally.Count;
        if (wanted != 0 && count >= wanted) {
            reason = TEndReason::CountReached;
            break;
        }
        if (tally.Ended || stop.Signalled())
            break;
        if (deadline && TClock::now() >= *deadline) {
            reason = TEndReason::Timeout;
            break;
        }
        if (TClock::now() >= nextReport) {
            if (!parser.isSet(QStringLiteral("quiet")))
                ReportRunning(output, count, count - lastCount, start,
                              parser.isSet(QStringLiteral("utc")));
            lastCount = count;
            nextReport += std::chrono::seconds(1);
        }
    }
    thread.reset(); // stops it as the window's "Abort Detect" does, and waits for its end
    ReportTotal(output, tally, wanted, reason, start);
}

void AddMonitorOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("per-bit"),
         QStringLiteral("Enable the events of every input bit (the default).")},
        {QStringLiteral("base28"), QStringLiteral("Enable the Base+28 event instead.")},
        {QStringLiteral("count"),
         QStringLiteral("Stop after N interrupts (the total is then N); the exit status is 1 "
                        "when fewer came."),
         QStringLiteral("N")},
        {QStringLiteral("timeout"),
         QStringLiteral("Stop after this long (seconds, or a time such as 500ms)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("utc"),
         QStringLiteral("Stamp each line with the UTC time instead of the seconds since the "
                        "start.")},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         QStringLiteral("Print the total alone, not a line each second.")},
    });
}

} // namespace

TCommand MonitorCommand() {
    return {"monitor",
            "",
            "Enable the events and count the interrupts until --count, --timeout or Ctrl+C",
            true,
            RunMonitor,
            AddMonitorOptions};
}
