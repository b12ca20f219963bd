/*
 * Works out a pulse train's levels and edges from arithmetic on the time since start, without
 * stepping through ticks. Edge numbers alternate, with pulse ends even and the next starts odd,
 * and EdgeTime turns a number into a time. NextRisingAfter combines EdgesUpTo, IsRising and
 * EdgeTime.
 */
#include "PulseTrain.h"

#include <algorithm>

namespace ZarvikSim {

bool PulseTrain::LevelAt(Tick t) const {
    const Tick elapsed = std::max<Tick>(t - start, 0);
    const Tick pulse = elapsed / Period();
    const bool inPulse = (count == 0 || pulse < count) && elapsed % Period() < active;
    return inPulse == highGoing;
}

Tick PulseTrain::EdgesUpTo(Tick t) const {
    if (t <= start)
        return 0;
    const Tick elapsed = t - start;
    // With active 2 and inactive 3, at start+7 there are ends (7-2)/5+1 = 2 and starts 7/5 = 1, so
    // 3 edges, at 2, 5 and 7; an edge exactly at t counts.
    Tick ends = elapsed >= active ? (elapsed - active) / Period() + 1 : 0;
    Tick starts = elapsed / Period();
    if (count != 0) {
        ends = std::min<Tick>(ends, count);
        // A burst of count pulses has count ends but only count-1 following starts; count 1 gives
        // one end and no start.
        starts = std::min<Tick>(starts, count - 1);
    }
    return ends + starts;
}

Tick PulseTrain::EdgeTime(Tick index) const {
    return index % 2 == 0 ? start + index / 2 * Period() + active
                          : start + (index + 1) / 2 * Period();
}

Tick PulseTrain::NextRisingAfter(Tick t) const {
    // EdgesUpTo(t) is the number of the first edge after t; if that edge falls, the one after it
    // rises.
    Tick index = EdgesUpTo(t);
    if (!IsRising(index))
        ++index;
    // A continuous train always has another edge; a burst has 2*count-1 numbered edges in all.
    const Tick total = count == 0 ? index + 1 : 2 * Tick{count} - 1;
    return index < total ? EdgeTime(index) : -1;
}

} // namespace ZarvikSim
