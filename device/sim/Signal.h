#pragma once

#include "PulseTrain.h"

#include <optional>

namespace ZarvikSim {

// What drives a pin: the port latch, or a generator while it runs.
struct Signal {
    bool latch = false;
    std::optional<PulseTrain> train;
    bool LevelAt(Tick t) const { return train && train->Drives(t) ? train->LevelAt(t) : latch; }
    // Whether the level changes when a burst ends and hands the pin back to the latch.
    bool HandsBack() const { return train && train->count != 0 && train->IdleLevel() != latch; }
};

} // namespace ZarvikSim
