// The simulated card as the driver library: the ten exported operations and the test controls.

#include "CardModel.h"
#include "CardSync.h"
#include "LastError.h"
#include "SharedCards.h"
#include "SimControl.h"
#include "Trace.h"
#include "Zarvik.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace ZarvikSim {
namespace {

class Clock {
public:
    Tick Now() const { return manual_ ? manualTicks_.load() : SteadyTicks(); }
    bool Manual() const { return manual_; }
    std::chrono::steady_clock::time_point When(Tick tick) const {
        constexpr Tick Latest = std::numeric_limits<Tick>::max() / 2 / NanosecondsPerTick;
        return epoch_ + std::chrono::nanoseconds(std::min(tick, Latest) * NanosecondsPerTick);
    }
    void SetManual(bool manual) {
        manualTicks_ = SteadyTicks();
        manual_ = manual;
    }
    void Advance(Tick ticks) { manualTicks_ += ticks; }

private:
    static constexpr Tick NanosecondsPerTick = 8;
    Tick SteadyTicks() const {
        const auto elapsed = std::chrono::steady_clock::now() - epoch_;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() /
               NanosecondsPerTick;
    }

    // The steady clock's own origin (the boot, on Linux): a tick means the same moment in every
    // program on the machine, which cards shared by programs need.
    const std::chrono::steady_clock::time_point epoch_{};
    std::atomic<bool> manual_{false};
    std::atomic<Tick> manualTicks_{0};
};

// A card as this program holds it: its model and lock in this program's memory or in the shared
// file, and what belongs to this program's calls alone.
struct Slot {
    Slot(CardSpec cardSetup, std::unique_ptr<CardModel> ownModel, CardModel& cardModel,
         std::unique_ptr<CardSync> cardSync)
        : setup(std::move(cardSetup))
        , own(std::move(ownModel))
        , model(cardModel)
        , sync(std::move(cardSync)) {}
    const CardSpec setup;
    const std::unique_ptr<CardModel> own; // a private card's model
    CardModel& model;
    const std::unique_ptr<CardSync> sync;
    // This program's waits, aborts and interrupts taken: an abort ends the waits of the program
    // that asks for it.
    int waiters = 0;
    uint64_t aborts = 0;
    uint64_t taken = 0;
    std::optional<uint32_t> failNextWait;
};

class Board {
public:
    static Board& Instance() {
        static Board board;
        return board;
    }

    Slot* Find(int32_t card) const {
        return card >= 0 && size_t(card) < slots_.size() ? slots_[size_t(card)].get() : nullptr;
    }
    int32_t Count() const { return int32_t(slots_.size()); }
    Clock& Time() { return clock_; }
    Trace& Log() { return trace_; }
    const std::string& StateProblem() const { return stateProblem_; }

    void Configure(std::vector<CardSpec> cards) {
        slots_.clear();
        for (size_t number = 0; number < cards.size(); ++number) {
            slots_.push_back(MakeSlot(int(number), std::move(cards[number])));
            GiveFaults(*slots_.back());
        }
    }
    void Reset() {
        slots_.clear();
        AttachFromEnvironment();
        Configure(CardsFromEnvironment());
        clock_.SetManual(false);
        trace_.Keep(false);
        trace_.Listen({});
        trace_.OpenFromEnvironment();
    }
    void WakeAll() {
        for (auto& slot : slots_) {
            const std::lock_guard lock(*slot->sync);
            slot->sync->WakeAll();
        }
    }

private:
    Board() {
        AttachFromEnvironment();
        Configure(CardsFromEnvironment());
    }

    // With ZARVIK_SIM_STATE=FILE the cards live in FILE, shared by every program that names it.
    void AttachFromEnvironment() {
        shared_.reset();
        stateProblem_.clear();
        const char* path = std::getenv("ZARVIK_SIM_STATE");
        if (!path || !*path)
            return;
        std::string problem;
        shared_ = SharedCards::Attach(path, problem);
        if (shared_)
            return;
        stateProblem_ = "ZARVIK_SIM_STATE: " + problem;
        std::cerr << stateProblem_ << "; this program's cards are its own\n";
    }

    std::unique_ptr<Slot> MakeSlot(int number, CardSpec setup) {
        if (shared_) {
            if (auto card = shared_->Claim(number, setup.deviceId))
                return std::make_unique<Slot>(std::move(setup), nullptr, *card->model,
                                              std::move(card->sync));
            std::cerr << "ZARVIK_SIM_STATE: no room for card " << number << " among the "
                      << SharedCards::Capacity << " of the file; it is this program's own\n";
        }
        auto own = std::make_unique<CardModel>();
        CardModel& model = *own;
        return std::make_unique<Slot>(std::move(setup), std::move(own), model, MakePrivateSync());
    }

    // A program with a fault setting gives the card its faults; one without leaves a shared card's
    // as they are.
    void GiveFaults(Slot& slot) {
        if (!slot.setup.faults)
            return;
        const std::lock_guard lock(*slot.sync);
        slot.model.SetFaults(*slot.setup.faults, clock_.Now());
    }

    static std::vector<CardSpec> CardsFromEnvironment() {
        const char* setting = std::getenv("ZARVIK_SIM_CARDS");
        std::string errors;
        auto cards = setting ? ParseCardList(setting, errors) : DefaultCards();
        // The faults are those of every card: the bench's cable is on whichever card is used.
        if (const char* faults = std::getenv("ZARVIK_SIM_FAULTS")) {
            const CardFaults parsed = ParseFaults(faults, errors);
            for (CardSpec& card : cards)
                card.faults = parsed;
        }
        std::cerr << errors;
        return cards;
    }

    std::unique_ptr<SharedCards> shared_; // before the slots, whose cards it may hold
    std::string stateProblem_;
    std::vector<std::unique_ptr<Slot>> slots_;
    Clock clock_;
    Trace trace_;
};

Board& board() {
    return Board::Instance();
}

// Runs `read(slot)` under the card's lock; `fallback` for an unknown card.
template <class Result, class Read> Result ReadSlot(int32_t card, Result fallback, Read&& read) {
    Slot* slot = board().Find(card);
    if (!slot)
        return fallback;
    const std::lock_guard lock(*slot->sync);
    return read(*slot);
}

// Runs `action(model, now)` under the card's lock; `fallback` for an unknown card.
template <class Result, class Action> Result Query(int32_t card, Result fallback, Action&& action) {
    return ReadSlot(card, fallback,
                    [&](Slot& slot) { return action(slot.model, board().Time().Now()); });
}

// Changes a card under its lock and wakes its waiter, whose next interrupt may have come closer.
template <class Action> bool Update(int32_t card, Action&& action) {
    Slot* slot = board().Find(card);
    if (!slot)
        return false;
    const std::lock_guard lock(*slot->sync);
    action(slot->model, board().Time().Now());
    slot->sync->WakeAll();
    return true;
}

// Register calls are traced under the card's lock, where they take effect, so the trace of several
// threads is the order in which the card saw them.
int32_t WriteRegister(int32_t card, uint32_t offset, int bytes, uint32_t value,
                      const char* traceFormat) {
    Slot* slot = board().Find(card);
    if (!slot) {
        board().Log().Line(traceFormat, card, offset, value);
        return 0;
    }
    const std::lock_guard lock(*slot->sync);
    board().Log().Line(traceFormat, card, offset, value);
    slot->model.Write(offset, bytes, value, board().Time().Now());
    slot->sync->WakeAll(); // a waiter's next interrupt may have come closer
    return 1;
}

uint32_t ReadRegister(int32_t card, uint32_t offset, int bytes, const char* traceFormat) {
    Slot* slot = board().Find(card);
    if (!slot) {
        board().Log().Line(traceFormat, card, offset, 0u);
        return 0;
    }
    const std::lock_guard lock(*slot->sync);
    const uint32_t value = slot->model.Read(offset, bytes, board().Time().Now());
    board().Log().Line(traceFormat, card, offset, value);
    return value;
}

int32_t QueryCard(int32_t card, uint32_t* deviceId, uint32_t* nameSize, char* name) {
    const Slot* slot = board().Find(card);
    if (!slot || !deviceId || !nameSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (slot->setup.queryError != 0) {
        SetLastError(slot->setup.queryError);
        return 0;
    }
    *deviceId = slot->setup.deviceId;
    const std::string& text = slot->setup.name;
    if (name && *nameSize > 0) {
        const size_t copied = std::min<size_t>(text.size(), *nameSize - 1);
        std::memcpy(name, text.data(), copied);
        name[copied] = '\0';
    }
    *nameSize = slot->setup.reportedNameSize.value_or(uint32_t(text.size() + 1));
    return 1;
}

int32_t Wait(int32_t card) {
    Slot* slot = board().Find(card);
    if (!slot) {
        board().Log().Line("WaitForIRQ %d 0", card);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Clock& clock = board().Time();
    std::unique_lock lock(*slot->sync);
    const uint64_t abortsAtStart = slot->aborts;
    ++slot->waiters;
    int32_t result = 0;
    uint32_t error = 0;
    for (;;) {
        if (slot->failNextWait) {
            error = *std::exchange(slot->failNextWait, std::nullopt);
            break;
        }
        if (slot->aborts != abortsAtStart) {
            error = ERROR_OPERATION_ABORTED;
            break;
        }
        // One reading of the clock for both steps: an edge between two readings would be neither
        // taken nor waited for.
        const Tick now = clock.Now();
        if (slot->model.TakeInterrupt(now)) {
            ++slot->taken;
            result = 1;
            break;
        }
        // Sleep until the next edge falls due or something changes; never spin.
        const auto due = slot->model.NextInterruptDue(now);
        slot->sync->Sleep(due && !clock.Manual() ? std::optional(clock.When(*due)) : std::nullopt);
    }
    --slot->waiters;
    board().Log().Line("WaitForIRQ %d %d", card, result);
    lock.unlock();
    if (result == 0)
        SetLastError(error);
    return result;
}

} // namespace

std::vector<std::string> TakeTrace() {
    return board().Log().Take();
}
void KeepTrace(bool keep) {
    board().Log().Keep(keep);
}
void OnTraceLine(std::function<void(const std::string&)> listener) {
    board().Log().Listen(std::move(listener));
}
std::string StateProblem() {
    return board().StateProblem();
}

void Reset() {
    board().Reset();
}
void ConfigureCards(std::vector<CardSpec> cards) {
    board().Configure(std::move(cards));
}

void Poke(int card, uint32_t offset, uint8_t value) {
    Update(card, [&](CardModel& model, Tick now) { model.Poke(offset, value, now); });
}

void SetMeasurement(int card, int bit, uint32_t reg, uint32_t value) {
    Update(card, [&](CardModel& model, Tick) { model.SetMeasurement(bit, reg, value); });
}

void DrivePin(int card, int bit, bool level) {
    Update(card, [&](CardModel& model, Tick now) { model.DrivePin(bit, level, now); });
}

void ReleasePin(int card, int bit) {
    Update(card, [&](CardModel& model, Tick now) { model.DrivePin(bit, std::nullopt, now); });
}

void SetLoopback(int card, bool on) {
    Update(card, [&](CardModel& model, Tick now) { model.SetLoopback(on, now); });
}

void RaiseInterrupts(int card, uint64_t count) {
    Update(card, [&](CardModel& model, Tick) { model.RaiseInterrupts(count); });
}

uint64_t PendingInterrupts(int card) {
    return Query(card, uint64_t{0}, [](CardModel& model, Tick now) { return model.Pending(now); });
}

uint64_t InterruptsTaken(int card) {
    return ReadSlot(card, uint64_t{0}, [](const Slot& slot) { return slot.taken; });
}

void FailNextWait(int card, uint32_t errorCode) {
    if (Slot* slot = board().Find(card)) {
        const std::lock_guard lock(*slot->sync);
        slot->failNextWait = errorCode;
        slot->sync->WakeAll();
    }
}

int WaitingCalls(int card) {
    return ReadSlot(card, 0, [](const Slot& slot) { return slot.waiters; });
}

void HoldCardLock(int card, const std::function<void()>& whileHeld) {
    ReadSlot(card, 0, [&](const Slot&) {
        whileHeld();
        return 0;
    });
}

void UseManualClock(bool manual) {
    board().Time().SetManual(manual);
    board().WakeAll();
}

void AdvanceClock(int64_t ticks) {
    board().Time().Advance(ticks);
    board().WakeAll();
}

int64_t Now() {
    return board().Time().Now();
}

} // namespace ZarvikSim

using namespace ZarvikSim;

extern "C" {

int32_t ZARVIK_API GetNumCards(void) {
    const int32_t count = board().Count();
    board().Log().Line("GetNumCards %d", count);
    return count;
}

int32_t ZARVIK_API QueryCardInfo(int32_t card, uint32_t* deviceId, void* /*reserved*/,
                                 uint32_t* nameSize, char* name) {
    const int32_t result = QueryCard(card, deviceId, nameSize, name);
    board().Log().Line("QueryCardInfo %d %d", card, result);
    return result;
}

uint8_t ZARVIK_API RelInPortB(int32_t card, uint32_t offset) {
    return uint8_t(ReadRegister(card, offset, 1, "RelInPortB %d 0x%04X 0x%02X"));
}

uint16_t ZARVIK_API RelInPort(int32_t card, uint32_t offset) {
    return uint16_t(ReadRegister(card, offset, 2, "RelInPort %d 0x%04X 0x%04X"));
}

uint32_t ZARVIK_API RelInPortL(int32_t card, uint32_t offset) {
    return uint32_t(ReadRegister(card, offset, 4, "RelInPortL %d 0x%04X 0x%08X"));
}

int32_t ZARVIK_API RelOutPortB(int32_t card, uint32_t offset, uint8_t value) {
    return WriteRegister(card, offset, 1, value, "RelOutPortB %d 0x%04X 0x%02X");
}

int32_t ZARVIK_API RelOutPort(int32_t card, uint32_t offset, uint16_t value) {
    return WriteRegister(card, offset, 2, value, "RelOutPort %d 0x%04X 0x%04X");
}

int32_t ZARVIK_API RelOutPortL(int32_t card, uint32_t offset, uint32_t value) {
    return WriteRegister(card, offset, 4, value, "RelOutPortL %d 0x%04X 0x%08X");
}

int32_t ZARVIK_API WaitForIRQ(int32_t card) {
    return Wait(card);
}

int32_t ZARVIK_API AbortRequest(int32_t card) {
    Slot* slot = board().Find(card);
    if (!slot) {
        board().Log().Line("AbortRequest %d", card);
        return 0;
    }
    const std::lock_guard lock(*slot->sync);
    board().Log().Line("AbortRequest %d", card);
    if (slot->waiters > 0) { // with no wait of this program pending there is nothing to abort
        ++slot->aborts;
        slot->sync->WakeAll();
    }
    return 1;
}
}
