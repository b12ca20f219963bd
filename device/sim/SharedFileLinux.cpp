// The shared cards' file on Linux: checked before it is opened, locked with flock while one program
// lays it out, mapped shared; each card's lock a robust process-shared mutex in the mapping and its
// wake-up a futex on a change counter beside it.

#include "SharedFile.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <new>
#include <system_error>
#include <utility>

namespace ZarvikSim {
namespace {

std::string Quoted(const std::string& path) {
    return '"' + path + '"';
}

std::string Failed(const std::string& what, const std::string& path, int error) {
    return "cannot " + what + ' ' + Quoted(path) + ": " + std::strerror(error);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "not a regular file";
}

std::string NotRegular(const std::string& path, mode_t mode) {
    return Quoted(path) + " is " + KindOf(mode) + ", not a regular file";
}

struct LinuxSyncWords {
    pthread_mutex_t mutex;
    std::atomic<uint32_t> changes; // the futex word: counts every change of the card
    std::atomic<uint32_t> sleepers;
};
static_assert(sizeof(LinuxSyncWords) <= sizeof(SyncPlace));
static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == 4);

long Futex(std::atomic<uint32_t>& word, int operation, uint32_t value, const timespec* until) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, until, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
}

class LinuxSync final : public CardSync {
public:
    LinuxSync(SyncPlace& place, bool layOut, std::string what)
        : words_(*reinterpret_cast<LinuxSyncWords*>(place.bytes))
        , what_(std::move(what)) {
        if (!layOut)
            return;
        new (&words_) LinuxSyncWords{};
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&words_.mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }

    void lock() override {
        const int result = pthread_mutex_lock(&words_.mutex);
        if (result == EOWNERDEAD) {
            // The holder died in the middle of a call; the card goes on from what it left.
            pthread_mutex_consistent(&words_.mutex);
            ReportTakenOver(what_);
        } else if (result != 0) {
            throw std::system_error(result, std::generic_category(), what_);
        }
    }
    void unlock() override { pthread_mutex_unlock(&words_.mutex); }

    void Sleep(std::optional<TimePoint> until) override {
        const uint32_t seen = words_.changes.load();
        ++words_.sleepers;
        unlock();
        // The steady clock is CLOCK_MONOTONIC, the futex's clock for an absolute time.
        timespec deadline{};
        if (until) {
            const auto ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(until->time_since_epoch())
                    .count();
            deadline.tv_sec = ns / 1'000'000'000;
            deadline.tv_nsec = ns % 1'000'000'000;
        }
        // Returns at once when a change came between the unlock and here.
        Futex(words_.changes, FUTEX_WAIT_BITSET, seen, until ? &deadline : nullptr);
        lock();
        --words_.sleepers;
    }

    void WakeAll() override {
        ++words_.changes;
        if (words_.sleepers.load() > 0)
            Futex(words_.changes, FUTEX_WAKE_BITSET, INT_MAX, nullptr);
    }

private:
    LinuxSyncWords& words_;
    const std::string what_;
};

class LinuxSharedFile final : public SharedFile {
public:
    LinuxSharedFile(int fd, std::string path)
        : fd_(fd)
        , path_(std::move(path)) {}
    ~LinuxSharedFile() override {
        if (data_)
            munmap(data_, mapped_);
        if (fd_ >= 0)
            close(fd_);
    }

    uint64_t Size() const override {
        struct stat status {};
        return fstat(fd_, &status) == 0 ? uint64_t(status.st_size) : 0;
    }
    std::string Head(size_t count) const override {
        std::string head(count, '\0');
        const ssize_t got = pread(fd_, head.data(), count, 0);
        head.resize(got > 0 ? size_t(got) : 0);
        return head;
    }
    bool Map(size_t size, std::string& error) override {
        if (Size() == 0) {
            // Reserve the blocks now: a full disk is a message here, not a crash on first use.
            int result = posix_fallocate(fd_, 0, off_t(size));
            if (result == EOPNOTSUPP || result == EINVAL)
                result = ftruncate(fd_, off_t(size)) == 0 ? 0 : errno;
            if (result != 0) {
                error = Failed("size", path_, result);
                return false;
            }
        }
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (data == MAP_FAILED) {
            error = Failed("map", path_, errno);
            return false;
        }
        data_ = static_cast<unsigned char*>(data);
        mapped_ = size;
        return true;
    }
    unsigned char* Data() const override { return data_; }
    void SetUpDone() override {
        // Unlocked by hand: the mapping keeps the open file, and with it the flock, after close.
        flock(fd_, LOCK_UN);
        close(std::exchange(fd_, -1));
    }
    std::string SystemStart() const override {
        std::ifstream bootId("/proc/sys/kernel/random/boot_id");
        std::string id;
        std::getline(bootId, id);
        return id;
    }
    std::unique_ptr<CardSync> Sync(SyncPlace& place, int /*index*/, bool layOut,
                                   const std::string& what) override {
        return std::make_unique<LinuxSync>(place, layOut, what);
    }

private:
    int fd_;
    const std::string path_;
    unsigned char* data_ = nullptr;
    size_t mapped_ = 0;
};

// Opens what `path` names now, if it is a regular file, or creates it; -1 and `error` otherwise;
// -1 and no error when the path changed meanwhile and is worth another look.
int OpenRegularFile(const std::string& path, std::string& error) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) { // follows a link to what it names
        if (!S_ISREG(status.st_mode)) {
            error = NotRegular(path, status.st_mode);
            return -1;
        }
        // Non-blocking: a FIFO put in its place meanwhile cannot hang the open.
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT)
            error = Failed("open", path, errno);
        return fd;
    }
    if (errno != ENOENT) {
        error = Failed("reach", path, errno);
        return -1;
    }
    if (lstat(path.c_str(), &status) == 0) {
        error = Quoted(path) + " is a link to a file that does not exist";
        return -1;
    }
    // Created only where nothing is, not even a link.
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
        error = Failed("create", path, errno);
    return fd;
}

} // namespace

std::unique_ptr<SharedFile> SharedFile::Open(const std::string& path, std::string& error) {
    constexpr int Attempts = 3;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const int fd = OpenRegularFile(path, error);
        if (!error.empty())
            return nullptr;
        if (fd < 0)
            continue; // created or removed by another program meanwhile
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            error = NotRegular(path, status.st_mode);
            close(fd);
            return nullptr;
        }
        if (flock(fd, LOCK_EX) != 0) {
            error = Failed("lock", path, errno);
            close(fd);
            return nullptr;
        }
        return std::make_unique<LinuxSharedFile>(fd, path);
    }
    error = Quoted(path) + " keeps changing; cannot open it";
    return nullptr;
}

} // namespace ZarvikSim
