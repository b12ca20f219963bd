// config, get and set: the port directions and levels, read and written as the switch box does.

#include "BitNames.h"
#include "CardOperations.h"
#include "CardTable.h"
#include "Commands.h"
#include "RegisterMap.h"
#include "UnitParsing.h"
#include "Zarvik.h"

#include <array>
#include <bit>
#include <optional>

namespace {

// The ports and halves that a direction bit governs, in the order they are shown.
struct TDirectionName {
    const char* Name;
    uint8_t Direction;
};
constexpr std::array<TDirectionName, 4> Directions{{{"a", Reg::Config::PortAInput},
                                                    {"b", Reg::Config::PortBInput},
                                                    {"chi", Reg::Config::PortCHighInput},
                                                    {"clo", Reg::Config::PortCLowInput}}};

QString DirectionWord(uint8_t config, uint8_t direction) {
    return config & direction ? QStringLiteral("in") : QStringLiteral("out");
}

QString DirectionsText(uint8_t config) {
    QStringList parts;
    for (const auto& [name, direction] : Directions)
        parts << QLatin1String(name) + QLatin1Char('=') + DirectionWord(config, direction);
    return parts.join(QLatin1Char(' '));
}

QJsonObject DirectionsJson(uint8_t config) {
    QJsonObject json;
    for (const auto& [name, direction] : Directions)
        json[QLatin1String(name)] = DirectionWord(config, direction);
    return json;
}

QString ByteText(uint8_t value) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The direction bits that a port name in an assignment governs: "c" both halves of port C.
uint8_t DirectionBits(const QString& port) {
    if (port == QLatin1String("c"))
        return Reg::Config::PortCHighInput | Reg::Config::PortCLowInput;
    for (const auto& [name, direction] : Directions)
        if (port == QLatin1String(name))
            return direction;
    return 0;
}

// Applies "a=in" style assignments to a configuration; a port or half named twice is refused.
uint8_t AssignDirections(uint8_t config, const QStringList& assignments) {
    uint8_t assigned = 0;
    for (const QString& assignment : assignments) {
        const QStringList parts = assignment.toLower().split(QLatin1Char('='));
        const QString value = parts.value(1);
        const bool input = value == QLatin1String("in") || value == QLatin1String("input");
        if (parts.size() != 2 ||
            !(input || value == QLatin1String("out") || value == QLatin1String("output")))
            throw UsageError(
                QStringLiteral("\"%1\": a direction such as a=in or b=out").arg(assignment));
        const uint8_t bits = DirectionBits(parts.first());
        if (bits == 0)
            throw UsageError(
                QStringLiteral("\"%1\": the ports are a, b, c, chi and clo").arg(assignment));
        if (assigned & bits)
            throw UsageError(QStringLiteral("\"%1\": a direction given twice for the same port")
                                 .arg(assignment));
        assigned |= bits;
        config = input ? uint8_t(config | bits) : uint8_t(config & ~bits);
    }
    // The whole mode-0 control word, whatever else the byte read held.
    return Reg::Config::Compose(Reg::Config::IsInput(config, 0), Reg::Config::IsInput(config, 8),
                                Reg::Config::IsInput(config, 16), Reg::Config::IsInput(config, 20));
}

void RunConfig(const QCommandLineParser& parser, TCliOutput& output) {
    const QStringList assignments = parser.positionalArguments();
    uint8_t config = ReadPortBlock()[Reg::PortConfig];
    if (!assignments.isEmpty()) {
        const uint8_t wanted = AssignDirections(config, assignments);
        // A mode-set clears the output latches: only a change is written.
        if (wanted != config)
            RelOutPortB(CardNum, Reg::PortConfig, wanted);
        config = wanted;
    }
    output.Report(DirectionsText(config), DirectionsJson(config));
}

// The level of a port ("0x5A") or of one bit ("1"), as text and as a JSON value.
QString TargetText(const TTarget& target, const TPortBytes& bytes) {
    const uint8_t port = bytes[target.Port];
    return target.Bit ? QString::number((port >> *target.Bit) & 1) : ByteText(port);
}
int TargetValue(const TTarget& target, const TPortBytes& bytes) {
    const uint8_t port = bytes[target.Port];
    return target.Bit ? (port >> *target.Bit) & 1 : port;
}

// Several targets, or "all": NAME=VALUE each; one target: its value alone.
void RunGet(const QCommandLineParser& parser, TCliOutput& output) {
    QStringList names = parser.positionalArguments();
    const bool all = names.isEmpty() || (names.size() == 1 && names.first().toLower() == "all");
    if (all)
        names = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    std::vector<TTarget> targets;
    for (const QString& name : names)
        targets.push_back(ParseTarget(name));
    RefuseOverlaps(targets);
    const TPortBytes bytes = ReadPortBlock(); // one read: every level of the same moment
    QStringList parts;
    QJsonObject json;
    for (const TTarget& target : targets) {
        parts << target.Name + QLatin1Char('=') + TargetText(target, bytes);
        json[target.Name] = TargetValue(target, bytes);
    }
    output.Report(targets.size() == 1 && !all ? TargetText(targets.front(), bytes)
                                              : parts.join(QLatin1Char(' ')),
                  json);
}

// Refuses a write to any bit of `port` (or to `bit` alone) that is an input.
void RequireOutput(uint8_t config, int port, std::optional<int> bit) {
    for (int n = bit.value_or(0); n <= bit.value_or(Reg::BitsPerPort - 1); ++n) {
        const uint32_t dioBit = uint32_t(port * Reg::BitsPerPort + n);
        if (!Reg::Config::IsInput(config, dioBit))
            continue;
        QString name = PortName(port);
        if (port == 2)
            name = n < 4 ? QStringLiteral("clo") : QStringLiteral("chi");
        throw CardError(QStringLiteral("port %1 is an input: nothing written "
                                       "(zarvik-io config %1=out makes it an output)")
                            .arg(name));
    }
}

// "b.3=1", "b=0x5A", or the older "b 0x5A".
std::vector<QStringList> Assignments(const QCommandLineParser& parser) {
    const QStringList positionals = parser.positionalArguments();
    std::vector<QStringList> assignments;
    if (positionals.size() == 2 && !positionals.first().contains(QLatin1Char('=')))
        assignments.push_back(positionals);
    else
        for (const QString& assignment : positionals)
            assignments.push_back(assignment.split(QLatin1Char('=')));
    for (const QStringList& assignment : assignments)
        if (assignment.size() != 2)
            throw UsageError(QStringLiteral("set needs a port and a value (set b 0x5A) or a bit "
                                            "and a level (set b.3=1)"));
    if (assignments.empty())
        throw UsageError(QStringLiteral("set needs a port and a value (set b 0x5A) or a bit and a "
                                        "level (set b.3=1)"));
    return assignments;
}

// A port byte is composed from the levels read, and a generator's pin shows its pulses, not its
// latch, which no register reads back: a single bit of port B is not switched while another bit
// of it may send pulses (the whole port can be written, or that bit stopped first).
void RefuseBitsBesideGenerators(const std::vector<TTarget>& targets) {
    const int pulsePort = Reg::FirstPulseOutputBit / Reg::BitsPerPort;
    uint32_t named = 0;
    for (const TTarget& target : targets)
        if (target.Port == pulsePort && target.Bit)
            named |= Reg::PulseStartMask(uint32_t(pulsePort * Reg::BitsPerPort + *target.Bit));
    if (named == 0)
        return;
    const uint32_t others = GeneratorsThatMayRun() & ~named;
    if (others != 0)
        throw CardError(QStringLiteral("bit %1 may be sending pulses, and the card cannot read its "
                                       "latch back: nothing written; set the whole port (set b "
                                       "VALUE) or stop it first (stop %1)")
                            .arg(std::countr_zero(others)));
}

// Every assignment checked before any is written; then one write per port, in port order.
void RunSet(const QCommandLineParser& parser, TCliOutput& output) {
    std::vector<TTarget> targets;
    std::vector<uint32_t> values;
    for (const QStringList& assignment : Assignments(parser)) {
        const TTarget target = ParseTarget(assignment.at(0));
        const QString& valueText = assignment.at(1);
        const auto value = ParseUnsigned(valueText, target.Bit ? 1 : 255);
        if (!value)
            throw UsageError(target.Bit
                                 ? QStringLiteral("\"%1\": a level is 0 or 1").arg(valueText)
                                 : QStringLiteral("\"%1\": a port value is 0 to 255, such as "
                                                  "0x5A or 0b01011010")
                                       .arg(valueText));
        targets.push_back(target);
        values.push_back(*value);
    }
    RefuseOverlaps(targets);
    TPortBytes bytes = ReadPortBlock();
    for (const TTarget& target : targets)
        RequireOutput(bytes[Reg::PortConfig], target.Port, target.Bit);
    RefuseBitsBesideGenerators(targets);
    std::array<bool, Reg::PortCount> touched{};
    for (size_t n = 0; n < targets.size(); ++n) {
        uint8_t& portByte = bytes[targets[n].Port];
        portByte = targets[n].Bit ? SwitchedBit(portByte, *targets[n].Bit, values[n] != 0)
                                  : uint8_t(values[n]);
        touched[targets[n].Port] = true;
    }
    QStringList parts;
    QJsonObject json;
    for (int port = 0; port < Reg::PortCount; ++port) {
        if (!touched[port])
            continue;
        RelOutPortB(CardNum, uint32_t(port), bytes[port]);
        parts << PortName(port) + QLatin1Char('=') + ByteText(bytes[port]);
        json[PortName(port)] = bytes[port];
    }
    output.Report(parts.join(QLatin1Char(' ')), json);
}

} // namespace

TCommand ConfigCommand() {
    return {"config", "[a=in|out] [b=in|out] [c|chi|clo=in|out]",
            "Show or set the port directions, written as one mode-set", true, RunConfig};
}

TCommand GetCommand() {
    return {"get", "[all | PORT|BIT...]",
            "Read the levels of ports (a, b, c) or bits (0 to 23, a.0 to c.7), at one moment", true,
            RunGet};
}

TCommand SetCommand() {
    return {"set", "PORT VALUE | PORT=VALUE|BIT=LEVEL...",
            "Write output ports (set b 0x5A) or switch bits (set b.3=1 b.4=0), one write per "
            "port, all checked first",
            true, RunSet};
}
