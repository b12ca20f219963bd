// The event counting window and its thread, offscreen, through an interrupt storm: a continuous
// 62.5 MHz train on bit 8 looped back to bit 0 with its event enabled. Prints, for five runs and
// their medians, the interrupts counted per second against a bare WaitForIRQ loop on the same
// card, the CPU time of both threads, the longest gap between two flash ticks, the memory growth,
// and the time from "Abort Detect" to the thread's end. Then the message queue's own ceiling: the
// messages handled per second from a poster that costs nothing to a handler that does nothing,
// and the user-interface thread's CPU time once the poster has stopped.

#include "EventUnit.h"
#include "Forms.h"
#include "IRQThread.h"
#include "Median.h"
#include "PulseOutUnit.h"
#include "RegisterMap.h"
#include "SimControl.h"
#include "Timer.h"
#include "Zarvik.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Measure = std::chrono::seconds(3);

void StartStorm() {
    ZarvikSim::Reset();
    RelOutPortB(0, Reg::PortConfig, 0x99);
    SendPulse(8, 256, true, 1, 1, false); // a continuous train of 1 + 1 ticks
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
}

double BareLoopRate() {
    StartStorm();
    uint64_t count = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < Measure)
        for (int i = 0; i < 1000; ++i)
            count += uint64_t(WaitForIRQ(0));
    return double(count) / std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the event loop as the application does (QTest::qWait sleeps between its passes).
void RunEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time that a thread of this process has used, from the kernel's scheduler statistics.
double ThreadCpuSeconds(long tid) {
    std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds / 1e9;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Figures {
    double bare = 0, counted = 0, workerCpu = 0, uiCpu = 0, gapMs = 0, growthMb = 0, abortMs = 0;
    double ceiling = 0, idleUiCpu = 0;
    uint64_t taken = 0;
    int64_t countedTotal = 0;
    double Ratio() const { return counted / bare; }
};

Figures Run() {
    Figures figures;
    figures.bare = BareLoopRate();

    StartStorm();
    TApplication application;
    TForm* mainWindow = nullptr;
    application.CreateForm(mainWindow);
    application.CreateForm(EventForm);
    TEventForm& window = *EventForm.load();
    window.show();

    Clock::time_point lastTick{};
    Clock::duration longestGap{};
    const TNotifyEvent flash = window.FlashTime->OnTimer;
    window.FlashTime->OnTimer = [&](TComponent* sender) {
        const auto now = Clock::now();
        if (lastTick != Clock::time_point{})
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        flash(sender);
    };
    double peakMegabytes = ResidentMegabytes();
    QTimer memorySampler;
    QObject::connect(&memorySampler, &QTimer::timeout,
                     [&] { peakMegabytes = std::max(peakMegabytes, ResidentMegabytes()); });
    memorySampler.start(50);

    RunEventLoop(std::chrono::milliseconds(200)); // settle
    const double startMegabytes = ResidentMegabytes();
    peakMegabytes = startMegabytes;
    const int64_t countStart = IRQCount;
    window.Button1Click(nullptr);
    const auto start = Clock::now();
    while (IRQThread->Handle() == 0)
        std::this_thread::yield();
    const long workerTid = long(IRQThread->Handle());
    const long uiTid = long(gettid());
    const double workerCpuStart = ThreadCpuSeconds(workerTid);
    const double uiCpuStart = ThreadCpuSeconds(uiTid);
    RunEventLoop(Measure);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.workerCpu = (ThreadCpuSeconds(workerTid) - workerCpuStart) / seconds;
    figures.uiCpu = (ThreadCpuSeconds(uiTid) - uiCpuStart) / seconds;
    figures.counted = double(IRQCount - countStart) / seconds;

    const auto abortStart = Clock::now();
    window.Button2Click(nullptr);
    figures.abortMs = std::chrono::duration<double, std::milli>(Clock::now() - abortStart).count();
    RunEventLoop(std::chrono::milliseconds(50));
    figures.taken = ZarvikSim::InterruptsTaken(0);
    figures.countedTotal = IRQCount - countStart;
    figures.gapMs = lastTick == Clock::time_point{}
                        ? 1e9
                        : std::chrono::duration<double, std::milli>(longestGap).count();
    figures.growthMb = peakMegabytes - startMegabytes;
    return figures;
}

// Messages handled per second when neither side does any work of its own, and the share of the
// user-interface thread's time that it uses after the poster has stopped.
void MeasureQueueCeiling(Figures& figures) {
    TForm window;
    uint64_t handled = 0;
    window.SetMessageHandler(WM_USER, [&](TMessage&) { ++handled; });
    std::jthread poster([&](const std::stop_token& stop) {
        while (WaitForMessageRoom(&window, 1, stop))
            PostMessage(&window, WM_USER, 0, 0);
    });
    RunEventLoop(std::chrono::milliseconds(200)); // settle
    const uint64_t handledStart = handled;
    const auto start = Clock::now();
    RunEventLoop(Measure);
    figures.ceiling = double(handled - handledStart) /
                      std::chrono::duration<double>(Clock::now() - start).count();
    poster.request_stop();
    poster.join();
    RunEventLoop(std::chrono::milliseconds(50)); // what is left
    const long uiTid = long(gettid());
    const double uiCpuStart = ThreadCpuSeconds(uiTid);
    const auto idleStart = Clock::now();
    RunEventLoop(std::chrono::milliseconds(500));
    figures.idleUiCpu = (ThreadCpuSeconds(uiTid) - uiCpuStart) /
                        std::chrono::duration<double>(Clock::now() - idleStart).count();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApplication(argc, argv);
    constexpr int Runs = 5;
    std::vector<Figures> runs;
    std::printf("run  bare/s     counted/s  ratio  worker  UI   ns/irq  gap ms  +MB   abort ms  "
                "taken = counted\n");
    for (int i = 0; i < Runs; ++i) {
        Figures& f = runs.emplace_back(Run());
        MeasureQueueCeiling(f);
        std::printf("%d  %9.0f  %9.0f  %5.2f  %4.0f%%  %3.0f%%  %6.0f  %6.1f  %4.1f  %8.2f  %s  "
                    "ceiling %5.1f M/s, idle UI %3.1f%%\n",
                    i + 1, f.bare, f.counted, f.Ratio(), f.workerCpu * 100, f.uiCpu * 100,
                    f.workerCpu * 1e9 / f.counted, f.gapMs, f.growthMb, f.abortMs,
                    f.taken == uint64_t(f.countedTotal) ? "yes" : "NO", f.ceiling / 1e6,
                    f.idleUiCpu * 100);
    }
    const auto median = [&](double (*figure)(const Figures&)) {
        std::vector<double> values;
        for (const Figures& f : runs)
            values.push_back(figure(f));
        return Median(values);
    };
    std::printf("medians of %d runs:\n", Runs);
    std::printf("  counted / bare loop          %6.2f     (target >= 0.9)\n",
                median([](const Figures& f) { return f.Ratio(); }));
    std::printf("  longest flash tick gap       %6.1f ms  (target <= 25)\n",
                median([](const Figures& f) { return f.gapMs; }));
    std::printf("  memory growth                %6.1f MB  (target <= 4)\n",
                median([](const Figures& f) { return f.growthMb; }));
    std::printf("  Abort Detect to thread end   %6.2f ms  (target <= 10)\n",
                median([](const Figures& f) { return f.abortMs; }));
    std::printf("  the queue's own ceiling      %6.1f M/s (target >= 10)\n",
                median([](const Figures& f) { return f.ceiling; }) / 1e6);
    std::printf("  UI thread CPU once idle      %6.1f %%   (no busy waiting)\n",
                median([](const Figures& f) { return f.idleUiCpu; }) * 100);
    const bool exact = std::all_of(runs.begin(), runs.end(), [](const Figures& f) {
        return f.taken == uint64_t(f.countedTotal);
    });
    std::printf("  every interrupt taken counted exactly: %s\n", exact ? "yes" : "NO");
    return exact ? 0 : 1;
}
