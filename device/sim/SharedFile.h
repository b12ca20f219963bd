#pragma once

// What programs that share the cards through one file need from the system: the file, checked and
// mapped, and for each card a lock that outlives a holder's death and a wake-up that reaches every
// program. SharedFileLinux.cpp and SharedFileWindows.cpp implement it; CMake builds the one of the
// target system.

#include "CardSync.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ZarvikSim {

// Room in the mapping for one card's lock and wake-up: Linux keeps them in it, Windows keeps a
// count of sleepers there beside kernel objects named after the file.
struct alignas(64) SyncPlace {
    unsigned char bytes[128];
};

class SharedFile {
public:
    // Opens `path` if it is a regular file or a link to one, or creates it when it is missing in
    // an existing folder; a device, FIFO, socket or folder is refused before it is opened. Until
    // SetUpDone, the Open of every other program waits, so that one lays out a new file alone.
    // Null, and why in `error`, when the file cannot be used.
    static std::unique_ptr<SharedFile> Open(const std::string& path, std::string& error);

    virtual ~SharedFile() = default;
    virtual uint64_t Size() const = 0;
    // Up to `count` bytes from the start of the file.
    virtual std::string Head(size_t count) const = 0;
    // Grows an empty file to `size` bytes, then maps the file; false, and why in `error`, when
    // either fails.
    virtual bool Map(size_t size, std::string& error) = 0;
    virtual unsigned char* Data() const = 0;
    virtual void SetUpDone() = 0;
    // Names this start of the system: lock words left in the file by a previous one are laid out
    // anew. Empty where the system's locks do not live in the file.
    virtual std::string SystemStart() const = 0;
    // The lock and wake-up of the card whose place in the mapping is `place`, the `index`th of the
    // file; `layOut` the first time, in a new file. A lock whose holder died is taken over, and
    // `what` (such as "card 0 of FILE") named once on standard error.
    virtual std::unique_ptr<CardSync> Sync(SyncPlace& place, int index, bool layOut,
                                           const std::string& what) = 0;
};

// Says once per program, on standard error, that a program ended while it held a lock.
void ReportTakenOver(const std::string& what);

} // namespace ZarvikSim
