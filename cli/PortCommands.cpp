// config, get and set: the port directions and levels, read and written as the switch box does.

#include "CardOperations.h"
#include "CardTable.h"
#include "Commands.h"
#include "RegisterMap.h"
#include "UnitParsing.h"
#include "Zarvik.h"

#include <array>
#include <optional>

namespace {

const QStringList PortNames{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

// The ports and halves that a direction bit governs, in the order they are shown.
struct TDirectionName {
    const char* Name;
    uint8_t Direction;
};
constexpr std::array<TDirectionName, 4> Directions{{{"a", Reg::Config::PortAInput},
                                                    {"b", Reg::Config::PortBInput},
                                                    {"chi", Reg::Config::PortCHighInput},
                                                    {"clo", Reg::Config::PortCLowInput}}};

int PortIndex(const QString& name) {
    const auto port = PortNames.indexOf(name.toLower());
    if (port < 0)
        throw UsageError(QStringLiteral("\"%1\": a port is a, b or c").arg(name));
    return int(port);
}

// "b.3" → port 1, bit 3.
struct TPortBit {
    int Port = 0;
    std::optional<int> Bit;
};
TPortBit ParsePortBit(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    TPortBit target{PortIndex(parts.first()), std::nullopt};
    if (parts.size() == 2) {
        const auto bit = ParseUnsigned(parts.at(1), Reg::BitsPerPort - 1);
        if (!bit || parts.at(1).startsWith(QLatin1String("0x")))
            throw UsageError(
                QStringLiteral("\"%1\": a bit of a port is 0 to 7, as in b.3").arg(text));
        target.Bit = int(*bit);
    } else if (parts.size() > 2) {
        throw UsageError(
            QStringLiteral("\"%1\": a port (a, b, c) or one of its bits (b.3)").arg(text));
    }
    return target;
}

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

void RunGet(const QCommandLineParser& parser, TCliOutput& output) {
    const QStringList positionals = Positionals(parser, 1);
    const QString what = positionals.value(0, QStringLiteral("all")).toLower();
    std::optional<TPortBit> target;
    if (what != QLatin1String("all"))
        target = ParsePortBit(what);
    const TPortBytes bytes = ReadPortBlock();
    if (!target) {
        QStringList parts;
        QJsonObject json;
        for (int port = 0; port < Reg::PortCount; ++port) {
            parts << PortNames.at(port) + QLatin1Char('=') + ByteText(bytes[port]);
            json[PortNames.at(port)] = bytes[port];
        }
        output.Report(parts.join(QLatin1Char(' ')), json);
    } else if (target->Bit) {
        const int level = (bytes[target->Port] >> *target->Bit) & 1;
        output.Report(QString::number(level), {{what, level}});
    } else {
        output.Report(ByteText(bytes[target->Port]), {{what, bytes[target->Port]}});
    }
}

// Refuses a write to any bit of `port` (or to `bit` alone) that is an input.
void RequireOutput(uint8_t config, int port, std::optional<int> bit) {
    for (int n = bit.value_or(0); n <= bit.value_or(Reg::BitsPerPort - 1); ++n) {
        const uint32_t dioBit = uint32_t(port * Reg::BitsPerPort + n);
        if (!Reg::Config::IsInput(config, dioBit))
            continue;
        QString name = PortNames.at(port);
        if (port == 2)
            name = n < 4 ? QStringLiteral("clo") : QStringLiteral("chi");
        throw CardError(QStringLiteral("port %1 is an input: nothing written "
                                       "(zarvik-io config %1=out makes it an output)")
                            .arg(name));
    }
}

void RunSet(const QCommandLineParser& parser, TCliOutput& output) {
    QStringList positionals = Positionals(parser, 2);
    if (positionals.size() == 1 && positionals.first().contains(QLatin1Char('=')))
        positionals = positionals.first().split(QLatin1Char('='));
    if (positionals.size() != 2)
        throw UsageError(QStringLiteral("set needs a port and a value (set b 0x5A) or a bit and a "
                                        "level (set b.3=1)"));
    const TPortBit target = ParsePortBit(positionals.at(0));
    const QString& valueText = positionals.at(1);
    const auto value = ParseUnsigned(valueText, target.Bit ? 1 : 255);
    if (!value)
        throw UsageError(target.Bit ? QStringLiteral("\"%1\": a level is 0 or 1").arg(valueText)
                                    : QStringLiteral("\"%1\": a port value is 0 to 255, such as "
                                                     "0x5A or 0b01011010")
                                          .arg(valueText));
    TPortBytes bytes = ReadPortBlock();
    RequireOutput(bytes[Reg::PortConfig], target.Port, target.Bit);
    uint8_t& portByte = bytes[target.Port];
    portByte = target.Bit ? SwitchedBit(portByte, *target.Bit, *value != 0) : uint8_t(*value);
    RelOutPortB(CardNum, uint32_t(target.Port), portByte);
    const QString port = PortNames.at(target.Port);
    output.Report(port + QLatin1Char('=') + ByteText(portByte), {{port, portByte}});
}

} // namespace

TCommand ConfigCommand() {
    return {"config", "[a=in|out] [b=in|out] [c|chi|clo=in|out]",
            "Show or set the port directions, written as one mode-set", true, RunConfig};
}

TCommand GetCommand() {
    return {"get", "[a|b|c|all|PORT.BIT]", "Read the levels of the ports or of one bit", true,
            RunGet};
}

TCommand SetCommand() {
    return {"set", "PORT VALUE | PORT.BIT=LEVEL",
            "Write an output port (set b 0x5A) or switch one of its bits (set b.3=1)", true,
            RunSet};
}
