// How long zarvik-io selftest takes on the simulated card (target: under 2 s): a healthy card,
// and every event of bits 0..7 silent (the interrupts step counts what the card latched, so a
// silent event costs no wait).
// Each runs 10 times in this process; the median and the longest are printed.
//   selftest_bench

#include "Median.h"
#include "SimControl.h"
#include "ZarvikIo.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 10;
constexpr double TargetSeconds = 2.0;

// Seconds per run of the self-test on a card with these faults.
std::vector<double> Times(const std::string& faults) {
    std::vector<double> seconds;
    for (int run = 0; run < Runs; ++run) {
        std::string errors;
        auto cards = ZarvikSim::DefaultCards();
        for (auto& card : cards)
            card.faults = ZarvikSim::ParseFaults(faults, errors);
        ZarvikSim::ConfigureCards(cards);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const auto start = std::chrono::steady_clock::now();
        RunZarvikIo({QStringLiteral("zarvik-io"), QStringLiteral("selftest")}, outStream,
                    errStream);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return seconds;
}

void Print(const char* what, const std::vector<double>& seconds) {
    const double longest = *std::max_element(seconds.begin(), seconds.end());
    std::printf("%-32s median %.3f s  longest %.3f s  (target < %.1f s: %s)\n", what,
                Median(seconds), longest, TargetSeconds,
                longest < TargetSeconds ? "met" : "MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    Print("healthy card", Times(""));
    Print("every event of bits 0-7 silent",
          Times("no-irq 0;no-irq 1;no-irq 2;no-irq 3;no-irq 4;no-irq 5;no-irq 6;no-irq 7"));
    return 0;
}
