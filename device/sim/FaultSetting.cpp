// ZARVIK_SIM_FAULTS: the faults of the simulated card and its cable, as a bench engineer writes
// them ("stuck 3=1; short 10 11; open 5").

#include "CardFaults.h"
#include "SettingText.h"

#include <string_view>
#include <vector>

namespace ZarvikSim {
namespace {

using Words = std::vector<std::string_view>;

// Why an entry was left out; empty when it was taken.
using Refusal = std::string;

// Splits on spaces and tabs and never yields an empty word; "  short 10\t11 " gives "short", "10",
// "11".
Words SplitWords(std::string_view entry) {
    Words words;
    while (!entry.empty()) {
        const auto start = entry.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        entry.remove_prefix(start);
        const auto end = entry.find_first_of(" \t");
        words.push_back(entry.substr(0, end));
        entry = end == std::string_view::npos ? std::string_view() : entry.substr(end);
    }
    return words;
}

// Called only for entries that had at least one word, so first is never npos here.
std::string Trimmed(std::string_view entry) {
    const auto first = entry.find_first_not_of(" \t");
    const auto last = entry.find_last_not_of(" \t");
    return std::string(entry.substr(first, last - first + 1));
}

// The whole word must be a decimal number, so "3x", "-1" and numbers at or above CardFaults::Pins
// are refused.
std::optional<int> PinNumber(std::string_view word) {
    const auto pin = ParseNumber<int>(word, 10);
    return pin && *pin >= 0 && *pin < CardFaults::Pins ? pin : std::nullopt;
}

// Where the loopback cable's wires arrive: port A and port C low.
bool IsCableEnd(int pin) {
    return pin < 8 || (pin >= 16 && pin < 20);
}

std::string Bit(int pin) {
    return "bit " + std::to_string(pin);
}

// The pins an entry names, checked; `cableEnds` for faults of the cable's wires.
Refusal ReadPins(const Words& words, std::vector<int>& pins, bool cableEnds) {
    // Stops at the first bad word. Each caller passes a fresh vector and drops it on refusal, so a
    // partly filled vector is never used.
    for (const std::string_view word : words) {
        const auto pin = PinNumber(word);
        if (!pin)
            return "\"" + std::string(word) + "\" is not a bit from 0 to 23";
        if (cableEnds && !IsCableEnd(*pin))
            return "the cable's wires end on bits 0 to 7 and 16 to 19, not on " + Bit(*pin);
        pins.push_back(*pin);
    }
    // Only two-pin entries can name a bit twice; "short 3 3" is refused here.
    if (pins.size() == 2 && pins[0] == pins[1])
        return "two different bits are needed";
    return {};
}

// "3=1": the pin, checked, and the text after "=".
Refusal ReadAssignment(const Words& args, const char* usage, int& pin, std::string_view& value) {
    // Anything other than exactly one word yields an empty word and so the usage text; "stuck 3 =
    // 1" splits into three words and is refused.
    const std::string_view word = args.size() == 1 ? args[0] : std::string_view();
    const auto equals = word.find('=');
    if (equals == std::string_view::npos)
        return usage;
    std::vector<int> pins;
    if (Refusal refusal = ReadPins({word.substr(0, equals)}, pins, false); !refusal.empty())
        return refusal;
    pin = pins[0];
    value = word.substr(equals + 1);
    return {};
}

// A pin joined to another by a short or a crossing: each may have one such partner.
Refusal Join(CardFaults& faults, int PinFaults::*partner, const char* what, int a, int b) {
    // Both pins are checked before either is written, so a refused join changes nothing. A partner
    // below zero means none; the member pointer picks shortedTo or crossedWith. "short 4 9" sets
    // 4's partner to 9 and 9's to 4.
    for (const int pin : {a, b})
        if (faults.pins[pin].*partner >= 0)
            return Bit(pin) + " is already " + what + " " + Bit(faults.pins[pin].*partner);
    faults.pins[a].*partner = b;
    faults.pins[b].*partner = a;
    return {};
}

Refusal ApplyStuck(CardFaults& faults, const Words& args) {
    int pin = 0;
    std::string_view level;
    if (Refusal refusal = ReadAssignment(args, "expected stuck BIT=0 or stuck BIT=1", pin, level);
        !refusal.empty())
        return refusal;
    // Only the exact texts "0" and "1" are taken; "01" and "high" are refused.
    if (level != "0" && level != "1")
        return "a bit is stuck at 0 or at 1";
    auto& stuck = faults.pins[pin].stuck;
    if (stuck)
        return Bit(pin) + " is already stuck";
    stuck = level == "1";
    return {};
}

Refusal ApplyStretch(CardFaults& faults, const Words& args) {
    int pin = 0;
    std::string_view ticksText;
    if (Refusal refusal = ReadAssignment(args, "expected stretch BIT=TICKS", pin, ticksText);
        !refusal.empty())
        return refusal;
    // Values above 65535 do not fit uint16_t, so from_chars reports them out of range; zero is
    // refused too, because a stretch of 0 marks an unstretched pin.
    const auto ticks = ParseNumber<uint16_t>(ticksText, 10);
    if (!ticks || *ticks == 0)
        return "a stretch is 1 to 65535 ticks";
    auto& stretch = faults.pins[pin].stretch;
    if (stretch != 0)
        return Bit(pin) + " is already stretched";
    stretch = *ticks;
    return {};
}

Refusal ApplyShort(CardFaults& faults, const Words& args) {
    std::vector<int> pins;
    if (args.size() != 2)
        return "expected short BIT BIT";
    if (Refusal refusal = ReadPins(args, pins, false); !refusal.empty())
        return refusal;
    return Join(faults, &PinFaults::shortedTo, "shorted to", pins[0], pins[1]);
}

Refusal ApplyCross(CardFaults& faults, const Words& args) {
    std::vector<int> pins;
    if (args.size() != 2)
        return "expected cross BIT BIT";
    if (Refusal refusal = ReadPins(args, pins, true); !refusal.empty())
        return refusal;
    // An open wire and a crossed wire exclude each other; ApplyOpen makes the same check the other
    // way round.
    for (const int pin : pins)
        if (faults.pins[pin].open)
            return Bit(pin) + "'s wire is already open";
    return Join(faults, &PinFaults::crossedWith, "crossed with", pins[0], pins[1]);
}

Refusal ApplyOpen(CardFaults& faults, const Words& args) {
    std::vector<int> pins;
    if (args.size() != 1)
        return "expected open BIT";
    if (Refusal refusal = ReadPins(args, pins, true); !refusal.empty())
        return refusal;
    PinFaults& pin = faults.pins[pins[0]];
    if (pin.crossedWith >= 0)
        return Bit(pins[0]) + "'s wire is already crossed";
    pin.open = true;
    return {};
}

Refusal ApplyNoInterrupt(CardFaults& faults, const Words& args) {
    if (args.size() != 1)
        return "expected no-irq BIT or no-irq reg28";
    // "reg28" is tested before the word is read as a pin, since it is no number.
    if (args[0] == "reg28") {
        faults.reg28Silent = true;
        return {};
    }
    std::vector<int> pins;
    if (Refusal refusal = ReadPins(args, pins, false); !refusal.empty())
        return refusal;
    faults.pins[pins[0]].silent = true;
    return {};
}

struct FaultKind {
    std::string_view name;
    Refusal (*apply)(CardFaults&, const Words&);
};
// The first word must match a name exactly, letter case included.
constexpr FaultKind Kinds[] = {
    {"stuck", ApplyStuck}, {"short", ApplyShort},     {"open", ApplyOpen},
    {"cross", ApplyCross}, {"stretch", ApplyStretch}, {"no-irq", ApplyNoInterrupt},
};

// Each kind checks all of an entry before it changes anything: a refused entry leaves nothing.
Refusal ApplyEntry(CardFaults& faults, std::string_view entry) {
    // An entry of blanks alone is taken without a refusal.
    const Words words = SplitWords(entry);
    if (words.empty())
        return {};
    for (const FaultKind& kind : Kinds)
        if (words[0] == kind.name)
            return kind.apply(faults, Words(words.begin() + 1, words.end()));
    return "expected stuck BIT=0|1, short BIT BIT, open BIT, cross BIT BIT, stretch BIT=TICKS "
           "or no-irq BIT|reg28";
}

} // namespace

// A refused entry adds one line to errors, which is appended to and never cleared, and the entries
// after it still apply. "stuck 3=1; short 3 3" keeps the stuck bit and reports that two different
// bits are needed.
CardFaults ParseFaults(const std::string& text, std::string& errors) {
    CardFaults faults;
    for (const std::string_view entry : SettingEntries(text))
        if (const Refusal refusal = ApplyEntry(faults, entry); !refusal.empty())
            errors += "ZARVIK_SIM_FAULTS: left out \"" + Trimmed(entry) + "\": " + refusal + "\n";
    return faults;
}

} // namespace ZarvikSim
