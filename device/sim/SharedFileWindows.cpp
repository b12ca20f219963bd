// The shared cards' file on Windows: checked before it is opened, locked with LockFileEx while one
// program lays it out, mapped with a file mapping; each card's lock a named mutex (abandoned when
// its holder dies) and its wake-up a named semaphore released once for each sleeper. The kernel
// objects are named after the file's volume and index, so every program on the file finds them.

#include "SharedFile.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <utility>

namespace ZarvikSim {
namespace {

std::string Quoted(const std::string& path) {
    return '"' + path + '"';
}

// FormatMessageA allocates the text, which LocalFree releases. When no text exists for the code,
// it reads "error CODE". Trailing CR and LF are stripped so the text ends an error line cleanly.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

std::string Failed(const std::string& what, const std::string& path, DWORD code) {
    return "cannot " + what + ' ' + Quoted(path) + ": " + SystemMessage(code);
}

// Far beyond any data: the set-up lock never meets a read of the header.
constexpr DWORD SetUpLockHigh = 0xFFFFFFF0;

// Move-only owner of one kernel handle. INVALID_HANDLE_VALUE, which CreateFileA returns on
// failure, is stored as null, so every failed creation tests false in the same way. Move
// assignment swaps, so the old handle is closed when `other` is destroyed.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr)
        : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (handle_)
            CloseHandle(handle_);
    }
    Handle(Handle&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

// The only per-card word kept in the mapping and seen by every program; the lock and the wake-up
// are kernel objects.
struct WindowsSyncWords {
    std::atomic<uint32_t> sleepers;
};
static_assert(sizeof(WindowsSyncWords) <= sizeof(SyncPlace));

class WindowsSync final : public CardSync {
public:
    // A named mutex or semaphore that another program already created is opened rather than made
    // anew, so all programs on the file share them. The semaphore starts at zero permits. Only a
    // new file resets the sleeper count.
    WindowsSync(SyncPlace& place, bool layOut, const std::string& name, std::string what)
        : words_(*reinterpret_cast<WindowsSyncWords*>(place.bytes))
        , mutex_(CreateMutexA(nullptr, FALSE, ("Local\\" + name + "-lock").c_str()))
        , wake_(CreateSemaphoreA(nullptr, 0, LONG_MAX, ("Local\\" + name + "-wake").c_str()))
        , what_(std::move(what)) {
        if (!mutex_ || !wake_)
            throw std::system_error(int(GetLastError()), std::system_category(), what_);
        if (layOut)
            new (&words_) WindowsSyncWords{};
    }

    // WAIT_ABANDONED still grants ownership; it only says the previous owner ended while holding
    // the mutex.
    void lock() override {
        if (WaitForSingleObject(mutex_.get(), INFINITE) == WAIT_ABANDONED)
            ReportTakenOver(what_); // the holder died; the card goes on from what it left
    }
    void unlock() override { ReleaseMutex(mutex_.get()); }

    // The sleeper is counted before the unlock, so a WakeAll made under the lock after that moment
    // releases a permit for it. The timeout is rounded up and clamped: 1.2 ms left waits 2 ms, a
    // past deadline waits 0 (a poll), and a far one stays below INFINITE.
    void Sleep(std::optional<TimePoint> until) override {
        ++words_.sleepers;
        unlock();
        DWORD milliseconds = INFINITE;
        if (until) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *until - std::chrono::steady_clock::now());
            milliseconds = DWORD(std::clamp<long long>(left.count(), 0, INFINITE - 1));
        }
        // A release between the unlock and here is kept by the semaphore's count.
        WaitForSingleObject(wake_.get(), milliseconds);
        lock();
        --words_.sleepers;
    }

    // Releases one permit for each sleeper counted now. A sleeper counted but not yet waiting
    // finds its permit in the semaphore's count.
    void WakeAll() override {
        if (const uint32_t sleepers = words_.sleepers.load(); sleepers > 0)
            ReleaseSemaphore(wake_.get(), LONG(sleepers), nullptr);
    }

private:
    WindowsSyncWords& words_;
    Handle mutex_;
    Handle wake_;
    const std::string what_;
};

class WindowsSharedFile final : public SharedFile {
public:
    // The name comes from the file's volume serial number and file index, so programs reaching one
    // file by different paths build the same names.
    WindowsSharedFile(Handle file, std::string path)
        : file_(std::move(file))
        , path_(std::move(path)) {
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(file_.get(), &info);
        name_ = "ZarvikSim-" + std::to_string(info.dwVolumeSerialNumber) + '-' +
                std::to_string(info.nFileIndexHigh) + '-' + std::to_string(info.nFileIndexLow);
    }
    // Releasing the set-up lock here keeps a program that fails before SetUpDone from leaving the
    // others waiting in Open.
    ~WindowsSharedFile() override {
        if (data_)
            UnmapViewOfFile(data_);
        SetUpDone();
    }

    uint64_t Size() const override {
        LARGE_INTEGER size{};
        return GetFileSizeEx(file_.get(), &size) ? uint64_t(size.QuadPart) : 0;
    }
    // The zeroed OVERLAPPED asks for the read at offset 0; a failed read gives an empty string.
    std::string Head(size_t count) const override {
        std::string head(count, '\0');
        OVERLAPPED at{};
        DWORD got = 0;
        if (!ReadFile(file_.get(), head.data(), DWORD(count), &got, &at))
            got = 0;
        head.resize(got);
        return head;
    }
    // Only an empty file is grown: the pointer moves to `size` and SetEndOfFile fixes the end
    // there. The mapping size is split into high and low 32 bits, so 0x100000010 gives 1 and 0x10.
    bool Map(size_t size, std::string& error) override {
        if (Size() == 0) {
            LARGE_INTEGER end{};
            end.QuadPart = LONGLONG(size);
            if (!SetFilePointerEx(file_.get(), end, nullptr, FILE_BEGIN) ||
                !SetEndOfFile(file_.get())) {
                error = Failed("size", path_, GetLastError());
                return false;
            }
        }
        const Handle mapping(CreateFileMappingA(file_.get(), nullptr, PAGE_READWRITE,
                                                DWORD(uint64_t(size) >> 32), DWORD(size), nullptr));
        void* data =
            mapping ? MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, size) : nullptr;
        if (!data) {
            error = Failed("map", path_, GetLastError());
            return false;
        }
        data_ = static_cast<unsigned char*>(data); // the view keeps the mapping
        return true;
    }
    unsigned char* Data() const override { return data_; }
    // The exchange makes this idempotent, so the destructor's call after an earlier one does
    // nothing.
    void SetUpDone() override {
        if (std::exchange(setUpLocked_, false)) {
            OVERLAPPED at{};
            at.OffsetHigh = SetUpLockHigh;
            UnlockFileEx(file_.get(), 0, 1, 0, &at);
        }
    }
    // The named objects end with the last program that holds them: none outlives the system.
    std::string SystemStart() const override { return {}; }
    // The index suffix gives each card its own mutex and semaphore.
    std::unique_ptr<CardSync> Sync(SyncPlace& place, int index, bool layOut,
                                   const std::string& what) override {
        return std::make_unique<WindowsSync>(place, layOut, name_ + '-' + std::to_string(index),
                                             what);
    }

    // An exclusive one-byte lock at offset SetUpLockHigh × 2³². Without LOCKFILE_FAIL_IMMEDIATELY
    // it waits until the program laying out the file calls SetUpDone or closes the file.
    bool LockSetUp(std::string& error) {
        OVERLAPPED at{};
        at.OffsetHigh = SetUpLockHigh;
        if (!LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
            error = Failed("lock", path_, GetLastError());
            return false;
        }
        setUpLocked_ = true;
        return true;
    }

private:
    Handle file_;
    const std::string path_;
    std::string name_;
    unsigned char* data_ = nullptr;
    bool setUpLocked_ = false;
};

// A device name (NUL, CON, COM1, \\.\...) is a device wherever it is written.
bool NamesADevice(const std::string& path) {
    char full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length > 0 && length < sizeof full && std::string(full, 4) == "\\\\.\\";
}

// An empty handle with no `error` means the path changed between the attribute check and
// CreateFileA: created meanwhile (ERROR_FILE_EXISTS) or removed meanwhile (ERROR_FILE_NOT_FOUND).
// Open then tries again. The share modes let every program hold the file open at once.
Handle OpenRegularFile(const std::string& path, std::string& error) {
    if (NamesADevice(path)) {
        error = Quoted(path) + " is a device, not a regular file";
        return Handle();
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool missing =
        attributes == INVALID_FILE_ATTRIBUTES && (GetLastError() == ERROR_FILE_NOT_FOUND);
    if (attributes == INVALID_FILE_ATTRIBUTES && !missing) {
        error = Failed("reach", path, GetLastError());
        return Handle();
    }
    if (!missing && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = Quoted(path) + " is a folder, not a regular file";
        return Handle();
    }
    Handle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            missing ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Read straight after CreateFileA, before any other call can overwrite the last error.
    const DWORD code = GetLastError();
    if (!file && code != ERROR_FILE_EXISTS && code != ERROR_FILE_NOT_FOUND)
        error = Failed(missing ? "create" : "open", path, code);
    return file;
}

} // namespace

// A path that passed the name checks can still open a pipe or device, hence GetFileType. On any
// failure after the handle exists, the WindowsSharedFile is destroyed and the file is closed.
std::unique_ptr<SharedFile> SharedFile::Open(const std::string& path, std::string& error) {
    constexpr int Attempts = 3;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        Handle file = OpenRegularFile(path, error);
        if (!error.empty())
            return nullptr;
        if (!file)
            continue; // created or removed by another program meanwhile
        if (GetFileType(file.get()) != FILE_TYPE_DISK) {
            error = Quoted(path) + " is a pipe or a device, not a regular file";
            return nullptr;
        }
        auto shared = std::make_unique<WindowsSharedFile>(std::move(file), path);
        if (!shared->LockSetUp(error))
            return nullptr;
        return shared;
    }
    error = Quoted(path) + " keeps changing; cannot open it";
    return nullptr;
}

} // namespace ZarvikSim
