// The program's start-up and memory against a minimal Qt Widgets program (one window showing a
// line of text) on the same platform.
// Each run starts both as fresh processes, alternately (7 times each), and takes the time from the
// start of the process to the first painting of its main window; the medians and their ratio are
// printed (target: at most 1.10). Then the resident memory once the main window shows, and with
// every function window open and polling for a second, against the minimal program's.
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

// Calls `then` once, at the first painting of `window`.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then)
        : then_(std::move(then)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_)
            QTimer::singleShot(0, std::exchange(then_, nullptr));
        return false;
    }

private:
    std::function<void()> then_;
};

// What a child prints: the clock at its main window's first painting, and its resident memory
// then or with every window open.
void Report(int64_t painted, long kilobytes) {
    std::printf("%lld %ld\n", static_cast<long long>(painted), kilobytes);
    std::fflush(stdout);
}

int Child(const std::string& mode, char* argv0) {
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, &argv0);
    const bool bare = mode.rfind("bare", 0) == 0;
    const bool everyWindow = mode == "program-all";
    const bool settle = mode != "program" && mode != "bare";
    int64_t painted = 0;
    const auto report = [&] {
        painted = painted ? painted : Now();
        if (!settle) {
            Report(painted, ResidentKilobytes());
            QCoreApplication::exit(0);
            return;
        }
        if (everyWindow)
            for (TButton* button : {MainForm->SwitchBoxButton, MainForm->PulseInButton,
                                    MainForm->PulseOutButton, MainForm->EventCountButton})
                button->OnClick(button);
        QTimer::singleShot(1000, [&] {
            Report(painted, ResidentKilobytes());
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
    long kilobytes = 0;
};

Sample Spawn(const char* self, const char* mode) {
    const std::string command = std::string("exec '") + self + "' --child " + mode;
    const int64_t start = Now();
    FILE* child = popen(command.c_str(), "r");
    long long painted = 0;
    long kilobytes = 0;
    if (!child || std::fscanf(child, "%lld %ld", &painted, &kilobytes) != 2) {
        std::fprintf(stderr, "startup_bench: the %s child reported nothing\n", mode);
        std::exit(1);
    }
    pclose(child);
    return {double(painted - start) / 1e6, kilobytes};
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2], argv[0]);

    constexpr int Runs = 7;
    std::vector<double> program, bare;
    Spawn(argv[0], "bare"); // warms the file cache for both
    Spawn(argv[0], "program");
    std::printf("run  program ms  minimal Qt ms\n");
    for (int run = 1; run <= Runs; ++run) {
        program.push_back(Spawn(argv[0], "program").milliseconds);
        bare.push_back(Spawn(argv[0], "bare").milliseconds);
        std::printf("%d    %9.1f  %10.1f\n", run, program.back(), bare.back());
    }
    const double ratio = Median(program) / Median(bare);
    std::printf("start-up to the first painted main window, medians of %d: program %.1f ms, "
                "minimal Qt %.1f ms, ratio %.2f (target <= 1.10)\n",
                Runs, Median(program), Median(bare), ratio);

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
