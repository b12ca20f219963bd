#pragma once

// What the self-test concludes from what it wrote and what it read, in the words a technician acts
// on ("stuck at 1", "shorted to bit 11", "bit 3 and bit 4 crossed"). No card access here.

#include "CardOperations.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// The loopback cable's wires, each from an output bit to an input bit: port B to port A, port C
// high to port C low. A level pattern holds one bit per wire, in this order.
struct TWire {
    int Output;
    int Input;
};
inline constexpr std::array<TWire, 12> Wires{{{8, 0},
                                              {9, 1},
                                              {10, 2},
                                              {11, 3},
                                              {12, 4},
                                              {13, 5},
                                              {14, 6},
                                              {15, 7},
                                              {20, 16},
                                              {21, 17},
                                              {22, 18},
                                              {23, 19}}};

// The levels step's patterns, one bit per wire: walking ones, walking zeros, then 00h, FFh, 55h
// and AAh on port B and on port C high.
std::vector<uint16_t> LevelPatterns();

// One pattern of the levels step: what was written to the output bits, what they read back, and
// what the input bits read, one bit per wire.
struct TLevelSample {
    uint16_t Written = 0;
    uint16_t OutputsRead = 0;
    uint16_t InputsRead = 0;
};

// What a step found wrong per bit; a bit it tested and found right maps to an empty text.
using TBitFindings = std::map<int, QString>;

// The output bits are judged against what was written to them, the input bits against the level
// on the output pin of their wire, so that a fault is named on the pin where it is.
TBitFindings DiagnoseLevels(const std::vector<TLevelSample>& samples);

// A train sent on an output bit, as measured on the input bit of its wire.
struct TTrainReading {
    uint16_t ActiveTicks = 0;
    uint16_t InactiveTicks = 0;
    TBitMeasurement Measured;
};
// Empty when high, low and period are exactly what was sent.
QString DiagnoseTrain(const TTrainReading& reading);

// Empty when exactly the `sent` events were counted as interrupts.
QString DiagnoseInterrupts(uint64_t counted, uint64_t sent);
