#pragma once

// The self-test's three steps on the selected card and its loopback cable. Each drives the card
// from a known state and returns what it found per bit; Ctrl+C ends a step with
// TSelftestInterrupted.

#include "SelftestDiagnosis.h"

#include <optional>

class TStopSignal;

struct TSelftestInterrupted {};

struct TStepResult {
    QString Name;
    QString Description;
    TBitFindings Findings;
    std::optional<QString> Reg28; // the interrupts step's finding on Reg28; empty: right
};

// The bits 0..7 whose wire passed the levels step at both ends: the ones worth timing and
// counting (a wire that fails its levels fails everything after).
std::vector<int> BitsToTime(const TStepResult& levels);

// Stops every generator and disables every event, as the self-test starts and ends.
void QuietCard();

// Walking ones and zeros and 00h, FFh, 55h, AAh on every output bit through the cable.
TStepResult TestLevels(TStopSignal& stop);
// Continuous trains on bits 8..15 at three timings, measured on `bits` (of 0..7).
TStepResult TestTiming(TStopSignal& stop, const std::vector<int>& bits);
// A counted burst per bit counted by the events of `bits` (of 0..7), and Reg28's event.
TStepResult TestInterrupts(TStopSignal& stop, const std::vector<int>& bits);
