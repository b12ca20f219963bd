/*
 * Turns a card's faults into the signals its pins see. HealthySource maps each cable end to the
 * pin that drives it, bit 3 from 11 and bit 18 from 22. A crossing takes the other end's source
 * before an open wire takes its neighbour's, so an open bit 0 hears bit 9. WiredAnd merges two
 * shorted pins, and Stretched lengthens a train's pulses.
 */
#include "PinFaultSignals.h"

#include <algorithm>

namespace ZarvikSim {
namespace {

int HealthySource(int bit) {
    if (bit < 8)
        return bit + 8;
    if (bit >= 16 && bit < 20)
        return bit + 4;
    return -1;
}

// The wire beside a cable end's within its port: the one below, or above for the lowest.
int Neighbour(int bit) {
    return bit == 0 || bit == 16 ? bit + 1 : bit - 1;
}

} // namespace

int CableSource(const CardFaults& faults, int bit) {
    const int source = HealthySource(bit);
    if (source < 0)
        return source;
    const PinFaults& pin = faults.pins[bit];
    if (pin.crossedWith >= 0)
        return HealthySource(pin.crossedWith);
    if (pin.open)
        return HealthySource(Neighbour(bit));
    return source;
}

Signal WiredAnd(const Signal& first, const Signal& second) {
    // A steady signal with its latch set gives way to the other; any other steady signal gives an
    // empty Signal.
    if (!second.train)
        return second.latch ? first : Signal{};
    if (!first.train)
        return first.latch ? second : Signal{};
    return first;
}

Signal Stretched(const Signal& signal, Tick ticks) {
    if (!signal.train || ticks == 0)
        return signal;
    Signal stretched = signal;
    PulseTrain& train = *stretched.train;
    // The gap keeps at least one tick: active 2, inactive 6, ticks 10 gives longer 5, so active 7,
    // inactive 1 and the period stays 8.
    const Tick longer = std::min(ticks, train.inactive - 1);
    train.active += longer;
    train.inactive -= longer;
    return stretched;
}

} // namespace ZarvikSim
