#pragma once

// How the faults of a card and its cable change the signals on its pins.

#include "CardFaults.h"
#include "Signal.h"

namespace ZarvikSim {

// The pin whose loopback wire arrives at `bit`, or -1: port B drives port A, port C high drives
// port C low; a crossed wire brings the other pin's, an open one picks up its neighbour's.
int CableSource(const CardFaults& faults, int bit);

// Two shorted pins: low while either is low. Where both carry a train, the first one's shows.
Signal WiredAnd(const Signal& first, const Signal& second);

// Each pulse `ticks` longer and the gap after it as much shorter, down to one tick, so that the
// period stays.
Signal Stretched(const Signal& signal, Tick ticks);

} // namespace ZarvikSim
