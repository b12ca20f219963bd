#pragma once

#include "CardModel.h"
#include "CardSync.h"
#include "SharedFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ZarvikSim {

// The cards of every program that names one file in ZARVIK_SIM_STATE, mapped into this one. The
// file begins with a header (magic word, layout version) and holds a fixed number of cards, each
// found by its card number and device identifier, each with its own lock.
class SharedCards {
public:
    static constexpr uint32_t LayoutVersion = 2;
    static constexpr int Capacity = 32;

    // Maps the file, laying out a new or empty one; null, and why in `problem`, when the file is
    // not one to use.
    static std::unique_ptr<SharedCards> Attach(const std::string& path, std::string& problem);

    struct Card {
        CardModel* model;
        std::unique_ptr<CardSync> sync;
    };
    // Card `number` with `deviceId` as every program that lists it sees it; a card new to the file
    // starts at power-on. None when the file has no room left.
    std::optional<Card> Claim(int number, uint32_t deviceId);

private:
    struct Header;
    struct Entry;
    static constexpr size_t FileSize();

    SharedCards(std::unique_ptr<SharedFile> file, std::string path);
    Header& TheHeader() const;
    Entry& EntryAt(int index) const;
    std::string Check(const std::string& head, uint64_t size) const;
    void LayOut(bool newFile);

    std::unique_ptr<SharedFile> file_;
    const std::string path_;
    std::unique_ptr<CardSync> table_; // guards the claims
};

} // namespace ZarvikSim
