// zarvik-io's start against a minimal Qt Core program (a QCoreApplication that prints one line).
// 21 alternating runs of `zarvik-io get a` and of the minimal program, each a fresh process, timed
// from the spawn to its exit; the medians and their ratio are printed (target: at most 1.50).
//   cli_startup_bench [PATH-TO-ZARVIK-IO]

#include "Median.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Runs = 21;
constexpr double Target = 1.5;

int Minimal(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    std::puts("0x00");
    return 0;
}

// Milliseconds from spawning `arguments` to its exit, its output discarded; negative on failure.
double TimedRun(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return ran ? std::chrono::duration<double, std::milli>(end - start).count() : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--minimal") == 0)
        return Minimal(argc, argv);
    const std::string program = argc > 1 ? argv[1] : ZARVIK_IO_PATH;
    std::vector<double> cli;
    std::vector<double> minimal;
    std::printf("run  zarvik-io get a ms  minimal Qt Core ms\n");
    for (int run = 1; run <= Runs; ++run) {
        cli.push_back(TimedRun({program, "get", "a"}));
        minimal.push_back(TimedRun({argv[0], "--minimal"}));
        if (cli.back() < 0 || minimal.back() < 0) {
            std::fprintf(stderr, "cli_startup_bench: a run failed (%s get a)\n", program.c_str());
            return 1;
        }
        std::printf("%-4d %19.1f %19.1f\n", run, cli.back(), minimal.back());
    }
    const double ratio = Median(cli) / Median(minimal);
    std::printf("spawn to exit, medians of %d: zarvik-io get a %.1f ms, minimal Qt Core %.1f ms, "
                "ratio %.2f (target <= %.2f)\n",
                Runs, Median(cli), Median(minimal), ratio, Target);
    return 0;
}
