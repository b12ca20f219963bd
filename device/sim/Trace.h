#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ZarvikSim {

// One line per driver call, appended and flushed to the file named by ZARVIK_SIM_TRACE, and kept in
// memory while a test asks for it.
class Trace {
public:
    Trace();
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Appends to the file named by ZARVIK_SIM_TRACE from now on, or to none.
    void OpenFromEnvironment();
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Keep(bool keep);
    // Runs `listener` on each line as it is written; none: no longer.
    void Listen(std::function<void(const std::string&)> listener);
    std::vector<std::string> Take();

private:
    std::mutex mutex_;
    FILE* file_ = nullptr;
    bool keep_ = false;
    std::function<void(const std::string&)> listener_;
    std::atomic<bool> enabled_{false}; // a file, keep_ or a listener: lines are wanted
    std::vector<std::string> lines_;

    void UpdateEnabled() { enabled_ = file_ || keep_ || listener_; }
};

} // namespace ZarvikSim
