// start and stop: a pulse output programmed with --no-start is started later, and a train is
// stopped, as a bench script must at its end.

#include "BitNames.h"
#include "CardOperations.h"
#include "CardTable.h"
#include "Commands.h"
#include "RegisterMap.h"
#include "Zarvik.h"

#include <QJsonArray>

namespace {

// The bits named, as one PulseStart value; at least one is needed.
uint32_t PulseBits(const QCommandLineParser& parser, std::vector<int>& bits) {
    const QStringList names = parser.positionalArguments();
    if (names.isEmpty())
        throw UsageError(QStringLiteral("name the bits, 8 to 15 or b.0 to b.7"));
    bits = ParseBits(names, PulseOutputBits);
    uint32_t mask = 0;
    for (const int bit : bits)
        mask |= Reg::PulseStartMask(uint32_t(bit));
    return mask;
}

void Report(const char* done, const std::vector<int>& bits, TCliOutput& output) {
    QStringList names;
    QJsonArray json;
    for (const int bit : bits) {
        names << QString::number(bit);
        json.append(bit);
    }
    output.Report(QStringLiteral("%1 %2 %3")
                      .arg(QLatin1String(done), bits.size() == 1 ? "bit" : "bits",
                           names.join(QStringLiteral(", "))),
                  {{QLatin1String(done), json}});
}

void RunStart(const QCommandLineParser& parser, TCliOutput& output) {
    std::vector<int> bits;
    RelOutPortL(CardNum, Reg::PulseStart, PulseBits(parser, bits)); // all at once, in step
    Report("started", bits, output);
}

void RunStop(const QCommandLineParser& parser, TCliOutput& output) {
    std::vector<int> bits;
    StopPulses(PulseBits(parser, bits));
    Report("stopped", bits, output);
}

} // namespace

TCommand StartCommand() {
    return {"start", "BIT...",
            "Start the pulses programmed on bits of port B (as with pulse --no-start), together",
            true, RunStart};
}

TCommand StopCommand() {
    return {"stop", "BIT...",
            "Stop what bits of port B send: their pins follow the port latch again", true, RunStop};
}
