#pragma once

// Reading the simulated card's environment settings: entries separated by ";", and numbers.

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace ZarvikSim {

// The non-empty entries of a setting, in order.
inline std::vector<std::string_view> SettingEntries(std::string_view text) {
    std::vector<std::string_view> entries;
    while (!text.empty()) {
        const auto end = text.find(';');
        if (const std::string_view entry = text.substr(0, end); !entry.empty())
            entries.push_back(entry);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return entries;
}

// The whole text as a number in `base`, or nothing.
template <class T> std::optional<T> ParseNumber(std::string_view text, int base) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace ZarvikSim
