#pragma once

#include <cstdint>
#include <limits>

namespace ZarvikSim {

using Tick = int64_t; // one period of the card's 125 MHz clock

// The waveform of a pulse generator started at `start`: each pulse is `active` ticks at the active
// level followed by `inactive` ticks at the idle (inactive) level; `count` pulses, 0 = continuous.
// Edges after the start are numbered from 0: even ones end a pulse, odd ones start the next.
struct PulseTrain {
    Tick start = 0;
    Tick active = 1;
    Tick inactive = 1;
    uint32_t count = 0;
    bool highGoing = true;

    Tick Period() const { return active + inactive; }
    // When the generator lets go of its pin: after the last period of a burst, never for a train.
    Tick End() const {
        return count == 0 ? std::numeric_limits<Tick>::max() : start + Tick{count} * Period();
    }
    bool Drives(Tick t) const { return t >= start && t < End(); }
    bool IdleLevel() const { return !highGoing; }
    bool LevelAt(Tick t) const;
    // Number of edges at or before t.
    Tick EdgesUpTo(Tick t) const;
    Tick EdgeTime(Tick index) const;
    bool IsRising(Tick index) const { return (index % 2 == 1) == highGoing; }
    // Rising edges among the first n edges.
    Tick RisingAmong(Tick n) const { return highGoing ? n / 2 : (n + 1) / 2; }
    // Time of the first rising edge after t, or -1 when the train has no more.
    Tick NextRisingAfter(Tick t) const;
};

} // namespace ZarvikSim
