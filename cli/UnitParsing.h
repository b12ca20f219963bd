#pragma once

// Numbers with engineering units as a user types them: "500kHz", "0.5 MHz", "1us", "1µs",
// "125ns", "50%". A decimal point is a "."; units are matched without regard to case ("mhz" is
// MHz: nothing this card does is measured in millihertz).

#include <QString>

#include <cstdint>
#include <optional>

// Hertz from a frequency: Hz (the default), kHz or MHz.
std::optional<double> ParseFrequency(const QString& text);
// Seconds from a time: ns, us (or µs), ms or s; the unit is required.
std::optional<double> ParseTime(const QString& text);
// A share from a percentage: "50%" or "50" give 0.5.
std::optional<double> ParsePercent(const QString& text);
// An unsigned integer: decimal, "0x" hexadecimal or "0b" binary, at most `max`.
std::optional<uint32_t> ParseUnsigned(const QString& text, uint32_t max);
