// The simulated card as the driver library: the ten exported operations and the test controls.

#include "CardModel.h"
#include "LastError.h"
#include "SimControl.h"
#include "Trace.h"
#include "Zarvik.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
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
    // program on the machine, which a state kept from one program to the next needs.
    const std::chrono::steady_clock::time_point epoch_{};
    std::atomic<bool> manual_{false};
    std::atomic<Tick> manualTicks_{0};
};

struct Slot {
    explicit Slot(CardSpec cardSetup)
        : setup(std::move(cardSetup)) {}
    const CardSpec setup;
    std::mutex mutex;
    std::condition_variable wake;
    CardModel model;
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

    void Configure(std::vector<CardSpec> cards) {
        slots_.clear();
        for (auto& card : cards)
            slots_.push_back(std::make_unique<Slot>(std::move(card)));
    }
    void Reset() {
        Configure(CardsFromEnvironment());
        clock_.SetManual(false);
        trace_.Keep(false);
        trace_.OpenFromEnvironment();
        LoadState();
    }
    void SaveState() {
        if (statePath_.empty())
            return;
        // Written beside and then renamed, so that a reader never sees half a state.
        const std::string written = statePath_ + ".new";
        std::ofstream out(written, std::ios::trunc);
        out << StateHeader << '\n';
        for (size_t card = 0; card < slots_.size(); ++card) {
            const std::lock_guard lock(slots_[card]->mutex);
            out << card << ' ' << slots_[card]->setup.deviceId;
            slots_[card]->model.Save(out);
        }
        out.close();
        if (!out || std::rename(written.c_str(), statePath_.c_str()) != 0)
            std::cerr << "ZARVIK_SIM_STATE: could not write " << statePath_ << '\n';
    }
    void WakeAll() {
        for (auto& slot : slots_) {
            const std::lock_guard lock(slot->mutex);
            slot->wake.notify_all();
        }
    }

private:
    Board() {
        Configure(CardsFromEnvironment());
        LoadState();
    }
    ~Board() { SaveState(); }

    // With ZARVIK_SIM_STATE=FILE the cards keep their state in FILE from one program to the next.
    void LoadState() {
        const char* path = std::getenv("ZARVIK_SIM_STATE");
        statePath_ = path ? path : "";
        std::ifstream in(statePath_);
        if (statePath_.empty() || !in)
            return; // the first program: every card starts at power-on
        std::string header;
        std::getline(in, header);
        bool valid = header == StateHeader;
        // One line per card: its number, its identifier and its state, nothing after.
        for (std::string line; valid && std::getline(in, line);) {
            std::istringstream entry(line);
            size_t card = 0;
            uint32_t deviceId = 0;
            valid = bool(entry >> card >> deviceId);
            // A card list changed since: only the cards that are still there take their state.
            CardModel ignored;
            Slot* slot = Find(int32_t(std::min<size_t>(card, INT32_MAX)));
            const bool same = slot && slot->setup.deviceId == deviceId;
            valid = valid && (same ? slot->model : ignored).Load(entry) && (entry >> std::ws).eof();
        }
        if (!valid) {
            std::cerr << "ZARVIK_SIM_STATE: " << statePath_
                      << " holds no state of the simulated card; every card starts at power-on\n";
            for (auto& slot : slots_)
                slot->model = CardModel();
        }
    }
    static constexpr const char* StateHeader = "zarvik-sim-state 1";

    static std::vector<CardSpec> CardsFromEnvironment() {
        const char* setting = std::getenv("ZARVIK_SIM_CARDS");
        if (!setting)
            return DefaultCards();
        std::string errors;
        auto cards = ParseCardList(setting, errors);
        std::cerr << errors;
        return cards;
    }

    std::vector<std::unique_ptr<Slot>> slots_;
    Clock clock_;
    Trace trace_;
    std::string statePath_;
};

Board& board() {
    return Board::Instance();
}

// Runs `read(slot)` under the card's lock; `fallback` for an unknown card.
template <class Result, class Read> Result ReadSlot(int32_t card, Result fallback, Read&& read) {
    Slot* slot = board().Find(card);
    if (!slot)
        return fallback;
    const std::lock_guard lock(slot->mutex);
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
    const std::lock_guard lock(slot->mutex);
    action(slot->model, board().Time().Now());
    slot->wake.notify_all();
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
    const std::lock_guard lock(slot->mutex);
    board().Log().Line(traceFormat, card, offset, value);
    slot->model.Write(offset, bytes, value, board().Time().Now());
    slot->wake.notify_all(); // the waiter's next interrupt may have come closer
    return 1;
}

uint32_t ReadRegister(int32_t card, uint32_t offset, int bytes, const char* traceFormat) {
    Slot* slot = board().Find(card);
    if (!slot) {
        board().Log().Line(traceFormat, card, offset, 0u);
        return 0;
    }
    const std::lock_guard lock(slot->mutex);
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
    std::unique_lock lock(slot->mutex);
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
        if (due && !clock.Manual())
            slot->wake.wait_until(lock, clock.When(*due));
        else
            slot->wake.wait(lock);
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
void SaveState() {
    board().SaveState();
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
        const std::lock_guard lock(slot->mutex);
        slot->failNextWait = errorCode;
        slot->wake.notify_all();
    }
}

int WaitingCalls(int card) {
    return ReadSlot(card, 0, [](const Slot& slot) { return slot.waiters; });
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
    const std::lock_guard lock(slot->mutex);
    board().Log().Line("AbortRequest %d", card);
    if (slot->waiters > 0) { // with no wait pending there is nothing to abort
        ++slot->aborts;
        slot->wake.notify_all();
    }
    return 1;
}
}
