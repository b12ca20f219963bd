#pragma once

// Control of the simulated card for tests and benchmarks: what the cards are, what their pins see,
// when interrupts come and which clock they run on. Not for concurrent use with the driver calls,
// except where a function says otherwise.

#include "CardFaults.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZarvikSim {

struct CardSpec {
    CardSpec() = default;
    CardSpec(std::string cardName, uint32_t id, uint32_t error = 0,
             std::optional<uint32_t> nameSize = std::nullopt)
        : name(std::move(cardName))
        , deviceId(id)
        , queryError(error)
        , reportedNameSize(nameSize) {}

    std::string name;
    uint32_t deviceId = 0;
    // Nonzero: QueryCardInfo fails with this last error.
    uint32_t queryError = 0;
    // The name size QueryCardInfo reports, when it must differ from the name's length + 1.
    std::optional<uint32_t> reportedNameSize;
    // Faults of its pins and cable (ZARVIK_SIM_FAULTS) that the program gives the card; none: a
    // shared card keeps those it has, a card of the program's own has none.
    std::optional<CardFaults> faults;
};

// The two supported cards every machine has without a setting.
std::vector<CardSpec> DefaultCards();
// Reads a card list in the form "NAME=HEXID;!CODE;...". Malformed entries are left out and
// named on `errors`, one line each.
std::vector<CardSpec> ParseCardList(const std::string& text, std::string& errors);

// Back to the start: cards, trace file and shared cards' file (ZARVIK_SIM_STATE) from the
// environment, steady clock, no trace kept in memory. Cards in a shared file keep their state.
void Reset();
// Why this program's cards are its own although ZARVIK_SIM_STATE names a file (the message it
// gave); empty when they live in the file or no file is named.
std::string StateProblem();
// The cards from now on; with a shared file, each the one that its number and device identifier
// find there.
void ConfigureCards(std::vector<CardSpec> cards);

// Sets a register byte without its side effects and without a trace line (e.g. a PortConfig that
// no mode-set could write).
void Poke(int card, uint32_t offset, uint8_t value);
// Makes a measurement register (BitActiveTime ... BitPeriod) of bit 0..7 read `value` from now on.
void SetMeasurement(int card, int bit, uint32_t reg, uint32_t value);
void DrivePin(int card, int bit, bool level);
void ReleasePin(int card, int bit);
void SetLoopback(int card, bool on);

// Thread-safe.
void RaiseInterrupts(int card, uint64_t count);
uint64_t PendingInterrupts(int card);
// Interrupts that WaitForIRQ has returned on the card since it was configured.
uint64_t InterruptsTaken(int card);
void FailNextWait(int card, uint32_t errorCode);
// WaitForIRQ calls of this program blocked on the card.
int WaitingCalls(int card);
// Runs `whileHeld` holding the card's lock, as a driver call does (a program that dies inside a
// call).
void HoldCardLock(int card, const std::function<void()>& whileHeld);

// The manual clock stands still until advanced; thread-safe.
void UseManualClock(bool manual);
void AdvanceClock(int64_t ticks);
int64_t Now();

// Trace lines kept in memory, as written to ZARVIK_SIM_TRACE.
void KeepTrace(bool keep);
std::vector<std::string> TakeTrace();
// Runs `listener` on each trace line inside the driver call that writes it, where the call takes
// effect; none: no longer. It runs holding the card's lock: it must not call the driver or this.
void OnTraceLine(std::function<void(const std::string&)> listener);

} // namespace ZarvikSim
