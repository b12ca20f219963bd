/*
 * Keeps a fixed number of card models in one file that several programs map: a header followed by
 * Capacity fixed-size entries. Attach opens the file and checks an existing one against its magic,
 * version and sizes before mapping it. It then lays the file out and marks setup as done. Lock
 * words are laid out again when the file is new or the recorded system start differs. Claim takes
 * the table lock and finds the entry for a card number and device id, or else the first free one,
 * and returns that entry's model with its own lock.
 */
#include "SharedCards.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace ZarvikSim {
namespace {

constexpr std::array<char, 16> Magic = {'Z', 'A', 'R', 'V', 'I', 'K', ' ', 'S',
                                        'I', 'M', ' ', 'C', 'A', 'R', 'D', 'S'};

// The first bytes of a file as text a message can show.
std::string Printable(const std::string& bytes) {
    // Shows at most 16 bytes; quotes, backslashes and non-printing bytes appear as \xNN, so a tab
    // becomes \x09.
    constexpr size_t Shown = 16;
    std::string text;
    for (const char c : bytes.substr(0, Shown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text + (bytes.size() > Shown ? "..." : "");
}

} // namespace

struct SharedCards::Header {
    std::array<char, 16> magic;
    uint32_t version;
    uint32_t capacity;
    uint64_t entrySize;
    std::array<char, 48> systemStart; // whose lock words these are
    SyncPlace table;
};

struct SharedCards::Entry {
    uint32_t claimed;
    int32_t number;
    uint32_t deviceId;
    SyncPlace sync;
    CardModel model;
};

constexpr size_t SharedCards::FileSize() {
    return sizeof(Header) + Capacity * sizeof(Entry);
}

SharedCards::SharedCards(std::unique_ptr<SharedFile> file, std::string path)
    : file_(std::move(file))
    , path_(std::move(path)) {}

SharedCards::Header& SharedCards::TheHeader() const {
    // The header lives at the very start of the mapped bytes; launder reaches the object placed
    // there.
    return *std::launder(reinterpret_cast<Header*>(file_->Data()));
}

SharedCards::Entry& SharedCards::EntryAt(int index) const {
    // Entry i starts at sizeof(Header) + i * sizeof(Entry); the index is not checked, and callers
    // keep it from 0 to Capacity-1.
    return *std::launder(
        reinterpret_cast<Entry*>(file_->Data() + sizeof(Header) + size_t(index) * sizeof(Entry)));
}

std::unique_ptr<SharedCards> SharedCards::Attach(const std::string& path, std::string& problem) {
    auto file = SharedFile::Open(path, problem);
    if (!file)
        return nullptr;
    const uint64_t size = file->Size();
    std::unique_ptr<SharedCards> cards(new SharedCards(std::move(file), path));
    // A size of 0 marks a new file; any other file is judged from its first bytes before it is
    // mapped, and any problem returns null.
    if (size != 0)
        problem = cards->Check(cards->file_->Head(sizeof(Header)), size);
    if (!problem.empty() || !cards->file_->Map(FileSize(), problem))
        return nullptr;
    cards->LayOut(size == 0);
    cards->file_->SetUpDone();
    return cards;
}

// Why a file that is not empty is not one of ours, or empty when it is.
std::string SharedCards::Check(const std::string& head, uint64_t size) const {
    const std::string quoted = '"' + path_ + '"';
    // A file shorter than a header is refused here as well, so the memcpy below always has a whole
    // header to copy.
    if (head.size() < sizeof(Header) || std::memcmp(head.data(), Magic.data(), Magic.size()) != 0)
        return quoted + " holds no simulated cards: it begins with \"" + Printable(head) + '"';
    Header header;
    std::memcpy(&header, head.data(), sizeof header);
    if (header.version != LayoutVersion)
        return quoted + " holds simulated cards in layout version " +
               std::to_string(header.version) + "; this program reads version " +
               std::to_string(LayoutVersion);
    // Capacity, entry size and the file size must all agree with this build, so a build whose
    // CardModel changed size refuses the file instead of misreading it.
    if (header.capacity != Capacity || header.entrySize != sizeof(Entry) || size != FileSize())
        return quoted + " holds " + std::to_string(size) + " bytes of simulated cards where " +
               "layout version " + std::to_string(LayoutVersion) + " of this build has " +
               std::to_string(FileSize());
    return {};
}

// Lays out the locks, and in a new file the header and the empty entries, the magic word last.
// Lock words left by an earlier start of the system belong to no living program: laid out anew.
void SharedCards::LayOut(bool newFile) {
    Header& header = TheHeader();
    std::array<char, 48> systemStart{};
    const std::string start = file_->SystemStart();
    // At most 47 bytes are copied and the last byte stays zero, so two starts compare as whole
    // arrays; longer start texts are cut short.
    std::memcpy(systemStart.data(), start.data(), std::min(start.size(), systemStart.size() - 1));
    const bool layOutLocks = newFile || header.systemStart != systemStart;
    // The table's lock has number 0 and each entry's lock has its index plus one.
    table_ = file_->Sync(header.table, 0, layOutLocks, "the card list of \"" + path_ + '"');
    for (int index = 0; index < Capacity; ++index) {
        Entry& entry = EntryAt(index);
        if (newFile)
            new (&entry) Entry{};
        if (layOutLocks)
            file_->Sync(entry.sync, index + 1, true, {});
    }
    header.systemStart = systemStart;
    if (!newFile)
        return;
    header.version = LayoutVersion;
    header.capacity = Capacity;
    header.entrySize = sizeof(Entry);
    // Check refuses a file without the magic, so a file whose layout stopped before this point is
    // never taken as one of ours.
    header.magic = Magic;
}

std::optional<SharedCards::Card> SharedCards::Claim(int number, uint32_t deviceId) {
    const std::lock_guard lock(*table_);
    std::optional<int> found, unclaimed;
    // The search stops at the first match; the lowest free index seen before it is kept for a new
    // claim.
    for (int index = 0; index < Capacity && !found; ++index) {
        const Entry& entry = EntryAt(index);
        if (entry.claimed && entry.number == number && entry.deviceId == deviceId)
            found = index;
        else if (!entry.claimed && !unclaimed)
            unclaimed = index;
    }
    // With every entry claimed by other cards there is nothing to give.
    if (!found && !unclaimed)
        return std::nullopt;
    Entry& entry = EntryAt(found.value_or(*unclaimed));
    if (!found) {
        // A reused entry gets a fresh model before it is marked claimed, so an entry marked
        // claimed always holds this card's model.
        entry.model = CardModel{};
        entry.number = number;
        entry.deviceId = deviceId;
        entry.claimed = 1;
    }
    const std::string what = "card " + std::to_string(number) + " of \"" + path_ + '"';
    // The lock number matches LayOut's: entry index plus one.
    return Card{&entry.model, file_->Sync(entry.sync, found.value_or(*unclaimed) + 1, false, what)};
}

void ReportTakenOver(const std::string& what) {
    // call_once prints only the first takeover in a program; later ones, even for other cards,
    // print nothing.
    static std::once_flag once;
    std::call_once(once, [&] {
        std::fprintf(stderr,
                     "ZARVIK_SIM_STATE: a program ended while it held %s; this one goes on from "
                     "the state it left\n",
                     what.c_str());
    });
}

} // namespace ZarvikSim
