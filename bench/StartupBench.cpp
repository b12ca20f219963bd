// The program's start-up and memory against a minimal Qt Widgets program (one window showing a
// line of text) on the same platform.
// Each run starts both as fresh processes, alternately (15 times each), and takes the time from the
// start of the process to the first painting of its main window; the medians and their ratio are
// printed (target: at most 1.10), and beside them the processor time each process had used by then,
// which other work on a busy machine disturbs less. Then the resident memory once the main window
// shows, and with every function window open and polling for a second, against the minimal
// program's.
//   startup_bench              (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise)

#include "ApplicationIdentity.h"
#include "EventUnit.h"
#include "MainUnit.h"
#include "Median.h"
#include "PulseInUnit.h"
#include "PulseOutUnit.h"
#include "SwitchBoxUnit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Calls `then` once, as soon as the first painting of `window` is done: ahead of whatever else
// waits in the event queue (the program's window icon, for one, which is set after the window
// shows).
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then)
        : then_(std::move(then)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_ && !painted_) {
            painted_ = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        std::exchange(then_, nullptr)();
        return true;
    }

private:
    std::function<void()> then_;
    bool painted_ = false;
};

int64_t ProcessorNanoseconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return int64_t(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
}

// What a child prints: the clock and its processor time at its main window's first painting, and
// its resident memory then or with every window open.
void Report(int64_t painted, int64_t processor, long kilobytes) {
    std::printf("%lld %lld %ld\n", static_cast<long long>(painted),
                static_cast<long long>(processor), kilobytes);
    std::fflush(stdout);
}

int Child(const std::string& mode, char* argv0) {
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, &argv0);
    const bool bare = mode.rfind("bare", 0) == 0;
    const bool everyWindow = mode == "program-all";
    const bool settle = mode != "program" && mode != "bare";
    int64_t painted = 0;
    int64_t processor = 0;
    const auto report = [&] {
        painted = painted ? painted : Now();
        processor = processor ? processor : ProcessorNanoseconds();
        if (!settle) {
            Report(painted, processor, ResidentKilobytes());
            QCoreApplication::exit(0);
            return;
        }
        if (everyWindow)
            for (TButton* button : {MainForm->SwitchBoxButton, MainForm->PulseInButton,
                                    MainForm->PulseOutButton, MainForm->EventCountButton})
                button->OnClick(button);
        QTimer::singleShot(1000, [&] {
            Report(painted, processor, ResidentKilobytes());
            QCoreApplication::exit(0);
        });
    };
    if (bare) { // the minimal program: one window with a line of text
        QLabel window(QStringLiteral("Hello"));
        window.resize(200, 377);
        FirstPaint watch(&window, report);
        window.show();
        return QCoreApplication::exec();
    }
    SetApplicationIdentity();
    TApplication application;
    application.CreateForm(MainForm);
    SetWindowIconAfterFirstPaint(MainForm);
    FirstPaint watch(MainForm, report);
    return application.Run();
}

struct Sample {
    double milliseconds = 0;
    double processorMilliseconds = 0;
    long kilobytes = 0;
};

Sample Spawn(const char* self, const char* mode) {
    const std::string command = std::string("exec '") + self + "' --child " + mode;
    const int64_t start = Now();
    FILE* child = popen(command.c_str(), "r");
    long long painted = 0;
    long long processor = 0;
    long kilobytes = 0;
    if (!child || std::fscanf(child, "%lld %lld %ld", &painted, &processor, &kilobytes) != 3) {
        std::fprintf(stderr, "startup_bench: the %s child reported nothing\n", mode);
        std::exit(1);
    }
    pclose(child);
    return {double(painted - start) / 1e6, double(processor) / 1e6, kilobytes};
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2], argv[0]);

    constexpr int Runs = 15;
    std::vector<double> program, bare, programProcessor, bareProcessor;
    Spawn(argv[0], "bare"); // warms the file cache for both
    Spawn(argv[0], "program");
    std::printf("run  program ms  minimal Qt ms   processor ms: program  minimal Qt\n");
    for (int run = 1; run <= Runs; ++run) {
        const Sample ours = Spawn(argv[0], "program");
        const Sample minimal = Spawn(argv[0], "bare");
        program.push_back(ours.milliseconds);
        bare.push_back(minimal.milliseconds);
        programProcessor.push_back(ours.processorMilliseconds);
        bareProcessor.push_back(minimal.processorMilliseconds);
        std::printf("%-4d %10.1f %14.1f %22.1f %11.1f\n", run, program.back(), bare.back(),
                    programProcessor.back(), bareProcessor.back());
    }
    std::printf("start-up to the first painted main window, medians of %d: program %.1f ms, "
                "minimal Qt %.1f ms, ratio %.2f (target <= 1.10)\n",
                Runs, Median(program), Median(bare), Median(program) / Median(bare));
    std::printf("processor time by then, medians: program %.1f ms, minimal Qt %.1f ms, ratio "
                "%.2f\n",
                Median(programProcessor), Median(bareProcessor),
                Median(programProcessor) / Median(bareProcessor));

    const Sample bareMemory = Spawn(argv[0], "bare-settled");
    const Sample startMemory = Spawn(argv[0], "program-settled");
    const Sample allMemory = Spawn(argv[0], "program-all");
    std::printf("resident memory: minimal Qt program %.1f MB; program +%.1f MB at start, +%.1f MB "
                "with all four function windows open and polling (target <= +6 MB)\n",
                bareMemory.kilobytes / 1024.0,
                (startMemory.kilobytes - bareMemory.kilobytes) / 1024.0,
                (allMemory.kilobytes - bareMemory.kilobytes) / 1024.0);
    return 0;
}
