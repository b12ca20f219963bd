/*
 * Each line is formatted once and then, under one mutex, appended and flushed to the file, kept in
 * memory and handed to the listener. `enabled_` is recomputed by every setter, so that `Line` can
 * skip formatting without taking the lock when no file, kept trace or listener wants lines.
 */
#include "Trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ZarvikSim {

Trace::Trace() {
    OpenFromEnvironment();
}

// Any open file is closed first and `enabled_` is recomputed at once, so that with the variable
// unset or empty only a kept trace or a listener keeps lines coming. A file that fails to open is
// named on standard error, and the other outlets go on working.
void Trace::OpenFromEnvironment() {
    const std::lock_guard lock(mutex_);
    if (file_)
        std::fclose(std::exchange(file_, nullptr));
    UpdateEnabled();
    const char* path = std::getenv("ZARVIK_SIM_TRACE");
    if (!path || !*path)
        return;
    file_ = std::fopen(path, "a");
    UpdateEnabled();
    if (!file_)
        std::fprintf(stderr, "ZARVIK_SIM_TRACE: cannot open \"%s\" for appending (%s); no trace\n",
                     path, std::strerror(errno));
}

Trace::~Trace() {
    if (file_)
        std::fclose(file_);
}

// Formatting happens before the lock is taken, so callers do not wait on each other for it. A line
// longer than 127 characters is cut, so a 200-character line keeps its first 127.
void Trace::Line(const char* format, ...) {
    if (!enabled_)
        return;
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    const std::lock_guard lock(mutex_);
    if (file_) {
        std::fprintf(file_, "%s\n", buffer);
        std::fflush(file_);
    }
    if (keep_)
        lines_.emplace_back(buffer);
    if (listener_)
        listener_(buffer);
}

// Turning keeping off also throws away the lines kept so far.
void Trace::Keep(bool keep) {
    const std::lock_guard lock(mutex_);
    keep_ = keep;
    UpdateEnabled();
    if (!keep)
        lines_.clear();
}

void Trace::Listen(std::function<void(const std::string&)> listener) {
    const std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
    UpdateEnabled();
}

// Moves the kept lines out and leaves the store empty.
std::vector<std::string> Trace::Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

} // namespace ZarvikSim
