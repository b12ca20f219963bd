// info: each bit as the card's registers show it: direction, latch and level, the pulse settings
// of bits 8..15, whether its event is enabled.

#include "BitNames.h"
#include "CardOperations.h"
#include "CardTable.h"
#include "Commands.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "Zarvik.h"

#include <QJsonArray>

namespace {

// Only bits within PulseOutputBits (8 to 15) have generator settings shown.
bool IsPulseOutput(int bit) {
    return bit >= PulseOutputBits.First && bit <= PulseOutputBits.Last;
}

// What the bit block of a pulse output holds, and whether the last PulseStart named it.
QString GeneratorText(int bit, uint32_t lastStart, QJsonObject& json) {
    // A bit's number is also the number of its register block.
    const auto block = uint32_t(bit);
    const uint8_t control = RelInPortB(CardNum, Reg::BitReg(block, Reg::BitOutCtl));
    const uint8_t count = RelInPortB(CardNum, Reg::BitReg(block, Reg::BitCount));
    const uint16_t active = RelInPort(CardNum, Reg::BitReg(block, Reg::BitActiveTime));
    const uint16_t inactive = RelInPort(CardNum, Reg::BitReg(block, Reg::BitInactiveTime));
    const bool continuous = (control & Reg::OutCtl::Continuous) != 0;
    const bool highGoing = (control & Reg::OutCtl::HighGoing) != 0;
    // lastStart is the PulseStart register, read once by RunInfo for every bit; this block's mask
    // shows whether it was in the last start.
    const bool started = (lastStart & Reg::PulseStartMask(block)) != 0;
    // A started generator that GeneratorMayRun rules out, given its control byte and count, is
    // shown as stopped, and its JSON "started" is then false.
    const bool stopped = started && !GeneratorMayRun(started, control, count);
    json[QStringLiteral("continuous")] = continuous;
    json[QStringLiteral("count")] = count;
    json[QStringLiteral("highGoing")] = highGoing;
    json[QStringLiteral("activeTicks")] = active;
    json[QStringLiteral("inactiveTicks")] = inactive;
    json[QStringLiteral("started")] = started && !stopped;
    if (stopped)
        return QStringLiteral("stopped");
    // "not programmed" applies only when the block was not started and all four of its registers
    // read zero.
    if (!started && control == 0 && count == 0 && active == 0 && inactive == 0)
        return QStringLiteral("not programmed");
    // The Continuous flag replaces the pulse count with "continuous"; both times are the raw tick
    // counts given to TicksText.
    return QStringLiteral("%1, %2, %3 / %4%5")
        .arg(continuous ? QStringLiteral("continuous") : QStringLiteral("%1 pulses").arg(count),
             highGoing ? QStringLiteral("high-going") : QStringLiteral("low-going"),
             TicksText(active), TicksText(inactive),
             started ? QStringLiteral(", started") : QStringLiteral(", not started"));
}

void RunInfo(const QCommandLineParser& parser, TCliOutput& output) {
    Positionals(parser, 0);
    // The port block and PulseStart are each read once, so every bit's direction, level and start
    // state comes from the same reads.
    const TPortBytes ports = ReadPortBlock();
    const uint8_t config = ports[Reg::PortConfig];
    const uint32_t lastStart = RelInPortL(CardNum, Reg::PulseStart);
    QStringList lines;
    QJsonArray bits;
    for (int bit = 0; bit < Reg::DioBitCount; ++bit) {
        const bool input = Reg::Config::IsInput(config, uint32_t(bit));
        // The quotient picks the port byte and the remainder the pin: bit 11 is bit 3 of ports[1].
        const int level = (ports[bit / Reg::BitsPerPort] >> (bit % Reg::BitsPerPort)) & 1;
        // The event counts as on only when the register holds exactly BitEventEnable.
        const bool event = RelInPortB(CardNum, Reg::BitReg(uint32_t(bit), Reg::BitEventCfg)) ==
                           Reg::BitEventEnable;
        QJsonObject json{{QStringLiteral("bit"), bit},
                         {QStringLiteral("name"), PortBitName(bit)},
                         {QStringLiteral("direction"), input ? "in" : "out"},
                         {QStringLiteral("level"), level},
                         {QStringLiteral("event"), event}};
        // An output reads back the level it drives: its latch, unless its generator drives it.
        QString line = QStringLiteral("bit %1 (%2)  %3  level %4")
                           .arg(bit, 2)
                           .arg(PortBitName(bit), input ? QStringLiteral("in ") : "out")
                           .arg(level);
        // Only an output gets a latch, and it is given the level read back.
        if (!input) {
            json[QStringLiteral("latch")] = level;
            line += QStringLiteral("  latch %1").arg(level);
        }
        line += event ? QStringLiteral("  event on") : QStringLiteral("  event off");
        if (IsPulseOutput(bit)) {
            QJsonObject generator;
            line += QStringLiteral("  pulses: ") + GeneratorText(bit, lastStart, generator);
            json[QStringLiteral("pulses")] = generator;
        }
        lines << line;
        bits.append(json);
    }
    output.Report(lines.join(QLatin1Char('\n')), {{QStringLiteral("bits"), bits}});
}

} // namespace

TCommand InfoCommand() {
    // NeedsCard is true: every register read goes to the card in CardNum.
    return {"info", "",
            "Show each bit: direction, level, latch, event, and the pulse settings of bits 8 to 15",
            true, RunInfo};
}
