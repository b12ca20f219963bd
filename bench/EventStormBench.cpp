// The event counting window and its thread, offscreen, through an interrupt storm: a continuous
// 62.5 MHz train on bit 8 looped back to bit 0 with its event enabled. Prints the interrupts
// counted per second against a bare WaitForIRQ loop on the same card, the longest gap between two
// flash ticks, the memory growth, and the time from "Abort Detect" to the thread's end.

#include "EventUnit.h"
#include "Forms.h"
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
#include <thread>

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

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApplication(argc, argv);
    const double bare = BareLoopRate();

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
    window.Button1Click(nullptr);
    const int64_t countStart = IRQCount;
    const auto start = Clock::now();
    RunEventLoop(Measure);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double counted = double(IRQCount - countStart) / seconds;
    const bool flashedThroughout = lastTick != Clock::time_point{};

    const auto abortStart = Clock::now();
    window.Button2Click(nullptr);
    const double abortMs =
        std::chrono::duration<double, std::milli>(Clock::now() - abortStart).count();
    RunEventLoop(std::chrono::milliseconds(50));
    const uint64_t taken = ZarvikSim::InterruptsTaken(0);

    const double ratio = counted / bare;
    const double gapMs = std::chrono::duration<double, std::milli>(longestGap).count();
    const double growth = peakMegabytes - startMegabytes;
    std::printf("bare WaitForIRQ loop        %12.0f interrupts/s\n", bare);
    std::printf("counted by the window       %12.0f interrupts/s   ratio %.2f (target >= 0.5)\n",
                counted, ratio);
    std::printf("longest flash tick gap      %12.1f ms             (target <= 50)%s\n", gapMs,
                flashedThroughout ? "" : "  NO TICKS");
    std::printf("memory growth               %12.1f MB             (target <= 16)\n", growth);
    std::printf("Abort Detect to thread end  %12.2f ms             (target <= 100)\n", abortMs);
    std::printf("interrupts taken / counted  %12llu / %lld\n", (unsigned long long)taken,
                (long long)(IRQCount - countStart));
    return 0;
}
