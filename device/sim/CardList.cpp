/*
 * Turns the card-list setting into card specs: each entry from SettingEntries becomes one card,
 * and each malformed entry is left out with a message appended to errors.
 */
#include "SettingText.h"
#include "SimControl.h"

namespace ZarvikSim {
namespace {

std::optional<CardSpec> ParseEntry(std::string_view entry) {
    CardSpec card;
    // An entry "!CODE" gives a card whose info query fails with that decimal code; 0 is rejected
    // because a queryError of 0 means the query succeeds.
    if (entry.starts_with('!')) {
        const auto code = ParseNumber<uint32_t>(entry.substr(1), 10);
        if (!code || *code == 0)
            return std::nullopt;
        card.queryError = *code;
        return card;
    }
    // The last '=' splits the name from the id, so a name may itself hold '=': "a=b=1F" gives the
    // name "a=b" and the id 0x1F.
    const auto equals = entry.rfind('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view hex = entry.substr(equals + 1);
    const auto id = hex.size() <= 8 ? ParseNumber<uint32_t>(hex, 16) : std::nullopt;
    if (!id)
        return std::nullopt;
    card.name = std::string(entry.substr(0, equals));
    card.deviceId = *id;
    return card;
}

} // namespace

std::vector<CardSpec> DefaultCards() {
    return {{"Simulated DIO A", 0x0E57}, {"Simulated DIO B", 0x2E50}};
}

std::vector<CardSpec> ParseCardList(const std::string& text, std::string& errors) {
    std::vector<CardSpec> cards;
    for (const std::string_view entry : SettingEntries(text)) {
        if (auto card = ParseEntry(entry))
            cards.push_back(std::move(*card));
        else
            errors += "ZARVIK_SIM_CARDS: left out the malformed entry \"" + std::string(entry) +
                      "\" (expected NAME=HEXID with 1 to 8 hex digits, or !CODE with a decimal "
                      "error code above 0)\n";
    }
    return cards;
}

} // namespace ZarvikSim
