#pragma once

// Faults of a simulated card and its loopback cable, as a test bench meets them: pins stuck at a
// level, two pins shorted together, cable wires open or crossed, pulses stretched on the way, an
// event that raises no interrupt. Set with ZARVIK_SIM_FAULTS, read by every program that opens
// the card.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ZarvikSim {

struct PinFaults {
    std::optional<bool> stuck; // the pin reads this level whatever drives it
    int shortedTo = -1;        // wired AND with this pin: both read low when either is low
    bool open = false;         // its cable wire is broken: it picks up the neighbouring wire
    int crossedWith = -1;      // its cable wire and that pin's are swapped
    uint16_t stretch = 0;      // each pulse seen on it this many ticks longer
    bool silent = false;       // its event never raises an interrupt
    bool operator==(const PinFaults&) const = default;
};

struct CardFaults {
    static constexpr int Pins = 24;
    std::array<PinFaults, Pins> pins{};
    bool reg28Silent = false; // Reg28 going from 00h to FFh raises no interrupt
    bool operator==(const CardFaults&) const = default;
};

// Reads a fault setting: entries separated by ";", each one of
//   stuck BIT=0|1, short BIT BIT, open BIT, cross BIT BIT, stretch BIT=TICKS, no-irq BIT|reg28
// with BIT 0 to 23 (open and cross: 0 to 7 or 16 to 19, where the cable's wires end). A malformed
// entry is left out and named on `errors`, one line each.
CardFaults ParseFaults(const std::string& text, std::string& errors);

} // namespace ZarvikSim
