// The simulated card shared by programs through one file (ZARVIK_SIM_STATE): real processes on
// one file, and the paths that must be refused.

#include "LastError.h"
#include "RegisterMap.h"
#include "SimControl.h"
#include "Zarvik.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reads the whole file as raw bytes, with no newline translation, so a card file's contents
// compare byte for byte.
std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A one-way signal between two processes.
class Pipe {
public:
    // pipe fills ends_[0] with the read end and ends_[1] with the write end; on failure both stay
    // -1. Because fork copies both ends into every child, one Pipe made before StartProgram links
    // the parent and all its children.
    Pipe() { EXPECT_EQ(pipe(ends_), 0); }
    // Closes only the ends pipe filled; a forked child leaves through _exit, so its copies close
    // with the process, not here.
    ~Pipe() {
        for (int end : ends_)
            if (end >= 0)
                close(end);
    }
    // Sends one byte; each byte releases exactly one Receive, in whichever process reads it first.
    void Send() const { EXPECT_EQ(write(ends_[1], "x", 1), 1); }
    // Blocks until a byte arrives and consumes it; false on end of file or error. End of file
    // cannot come while this process itself holds the write end, so a Receive with no sender
    // blocks, and ExitStatus's minute is then the only guard.
    bool Receive() const {
        char byte = 0;
        return read(ends_[0], &byte, 1) == 1;
    }

private:
    // -1 marks an end that pipe never opened, so the destructor skips it.
    int ends_[2] = {-1, -1};
};

// Another program on the same file: a child process that maps the file afresh and ends with the
// exit status `body` returns.
pid_t StartProgram(const std::function<int()>& body) {
    // fork gives the child a copy of this process's memory, including its mapping of the shared
    // file and its simulator state.
    const pid_t child = fork();
    if (child == 0) {
        // Reset drops that inherited state so the child opens ZARVIK_SIM_STATE itself, as a
        // separately started program would.
        ZarvikSim::Reset();
        // _exit runs no atexit handlers, so nothing of the parent's test framework runs again in
        // the child; only the low 8 bits of body's result reach the parent, hence caps such as
        // std::min(refused, 255).
        _exit(body());
    }
    return child;
}

// The exit status of a child, or -1 when it has not ended within a minute (a hang guard).
int ExitStatus(pid_t child) {
    // Polls without blocking, once a millisecond; waitpid returns 0 while the child still runs.
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            // After the deadline the child is killed and then reaped with a blocking wait, so it
            // leaves no zombie.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A child ended by a signal also yields -1, which is what the SIGKILLed lock holder below
    // expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scratch folder with the shared file named in the environment.
class SharedCardFile : public ::testing::Test {
protected:
    SharedCardFile() {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable buffer such as
        // pattern.data().
        std::string pattern = testing::TempDir() + "zarvik-shared-XXXXXX";
        folder = mkdtemp(pattern.data());
        path = folder + "/cards";
        // Every program started afterwards, in this process or a forked one, reads this path; the
        // 1 overwrites a value left by an earlier test.
        setenv("ZARVIK_SIM_STATE", path.c_str(), 1);
        // This process opens the file now, which creates and lays it out, as
        // AMissingFileIsCreatedAndAnEmptyOneLaidOut checks.
        ZarvikSim::Reset();
    }
    ~SharedCardFile() override {
        // Both variables are removed before Reset, so the reset picks up neither this test's file
        // nor its card list, and the folder is deleted only after that reset.
        unsetenv("ZARVIK_SIM_STATE");
        unsetenv("ZARVIK_SIM_CARDS");
        ZarvikSim::Reset();
        fs::remove_all(folder);
    }
    // What a program says on standard error as it starts on the file.
    static std::string NextProgramsMessages() {
        // Reset here plays a new program starting in this process: it reads the environment again
        // and opens the file, and whatever it prints to standard error meanwhile is returned; an
        // empty string means it started without complaint.
        testing::internal::CaptureStderr();
        ZarvikSim::Reset();
        return testing::internal::GetCapturedStderr();
    }

    // The scratch directory made by mkdtemp; path is the card file inside it, created by the first
    // Reset, not by the fixture directly.
    std::string folder;
    std::string path;
};

// Everything written here goes to the shared file: card 0's mode, port B latch, Reg30 and a
// continuous train on bit 11 of 375 ticks active and 125 inactive, plus card 1's mode and port C.
TEST_F(SharedCardFile, TheFileKeepsTheCardsWhileNoProgramRuns) {
    RelOutPortB(0, Reg::PortConfig, 0x99); // port A in, port B out
    RelOutPortB(0, Reg::PortB, 0x5A);
    RelOutPortL(0, Reg::Reg30, 0x12345678);
    RelOutPortB(0, Reg::BitReg(11, Reg::BitOutCtl),
                Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous);
    RelOutPort(0, Reg::BitReg(11, Reg::BitActiveTime), 375);
    RelOutPort(0, Reg::BitReg(11, Reg::BitInactiveTime), 125);
    RelOutPortL(0, Reg::PulseStart, Reg::PulseStartMask(11));
    RelOutPortB(1, Reg::PortConfig, 0x80);
    RelOutPortB(1, Reg::PortC, 0xC3);
    // After this Reset the values read come from the file, as a newly started program would see
    // them.
    EXPECT_EQ(NextProgramsMessages(), "");

    EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x99);
    EXPECT_EQ(RelInPortL(0, Reg::Reg30), 0x12345678u);
    EXPECT_EQ(RelInPortB(1, Reg::PortC), 0xC3); // every card keeps its own
    // The train runs on: bit 3 measures it through the loopback.
    ZarvikSim::UseManualClock(true);
    // With the manual clock, 2'000 ticks cover four periods of 375 + 125 = 500 ticks; bit 11 is
    // port B's bit 3, looped back to port A's bit 3, which measures it.
    ZarvikSim::AdvanceClock(2'000);
    EXPECT_EQ(RelInPortL(0, Reg::BitReg(3, Reg::BitPeriod)), 500u);
    EXPECT_EQ(RelInPort(0, Reg::BitReg(3, Reg::BitActiveTime)), 375);
    // Port A's bit 3 carries the train and is masked out; the other bits show port B's 0x5A
    // through the loopback, so the latch survived the restart too.
    EXPECT_EQ(RelInPortB(0, Reg::PortA) & ~0x08, 0x5A & ~0x08);
}

TEST_F(SharedCardFile, ACardIsFoundByItsNumberAndIdentifier) {
    RelOutPortB(0, Reg::PortConfig, 0x80);
    RelOutPortB(1, Reg::PortConfig, 0x80);
    // The new list keeps identifier 2E50 at number 1 but puts 1234 at number 0, where the file
    // holds the default 0E57 card. So card 0 is one the file has never seen and starts at power-on
    // 0x9B, while card 1 is found and keeps 0x80.
    setenv("ZARVIK_SIM_CARDS", "Other=1234;Second=2E50", 1);
    EXPECT_EQ(NextProgramsMessages(), "");
    EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x9B) << "another card: power-on";
    EXPECT_EQ(RelInPortB(1, Reg::PortConfig), 0x80);
    // This write goes to the 1234 card; once the list is unset, card 0 is the 0E57 card again, and
    // its 0x80 shows the 0x92 was kept apart from it.
    RelOutPortB(0, Reg::PortConfig, 0x92);
    unsetenv("ZARVIK_SIM_CARDS");
    EXPECT_EQ(NextProgramsMessages(), "");
    EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x80) << "the first card list's card 0 is kept";
}

TEST_F(SharedCardFile, AWriteInOneProgramIsReadByAnotherAtOnce) {
    // Port A input and port B output, so each program's port B write shows on port A through the
    // loopback.
    RelOutPortB(0, Reg::PortConfig, 0x99);
    Pipe written, read, done;
    // written orders the parent's write before the child's read, and read orders the child's write
    // before the parent's.
    const pid_t other = StartProgram([&] {
        written.Receive();
        // The parent's 0x5A, seen here, comes back as the child's exit status.
        const int seen = RelInPortB(0, Reg::PortA);
        RelOutPortB(0, Reg::PortB, 0xA5);
        read.Send();
        done.Receive(); // still running while the first program reads
        return seen;
    });
    RelOutPortB(0, Reg::PortB, 0x5A);
    written.Send();
    ASSERT_TRUE(read.Receive());
    // The child's 0xA5 is seen on this process's port A with no restart in between.
    EXPECT_EQ(RelInPortB(0, Reg::PortA), 0xA5);
    done.Send();
    EXPECT_EQ(ExitStatus(other), 0x5A);
}

// Sixteen programs, each checking port B's direction before each write, as zarvik-io set does,
// writing a register of its own, and a 32-bit register of all four bytes alike that every one
// writes and reads: no check fails, no value read is torn, no last write is lost.
TEST_F(SharedCardFile, SixteenProgramsWritingAtOnceLoseNothing) {
    RelOutPortB(0, Reg::PortConfig, 0x99);
    constexpr int Programs = 16;
    constexpr uint32_t Writes = 2000;
    // BitReg(program, 0x50) gives each of the sixteen programs a different 32-bit register.
    const auto ownRegister = [](int program) { return Reg::BitReg(uint32_t(program), 0x50); };
    // A value is torn when its bytes differ: 0x03030303 passes, while 0x03030202 gives 0x02 *
    // 0x01010101 = 0x02020202, not the value, and counts.
    const auto torn = [](uint32_t value) { return value != (value & 0xFF) * 0x01010101u; };
    // Each child takes one byte from this pipe, so the sixteen sends below release all sixteen in
    // no set order.
    Pipe start;
    std::vector<pid_t> programs;
    for (int program = 0; program < Programs; ++program)
        programs.push_back(StartProgram([&, program] {
            start.Receive();
            int refused = 0;
            for (uint32_t i = 1; i <= Writes; ++i) {
                // Bit 8 is port B's first bit; a program counts a refusal whenever port B has
                // turned to input.
                if (Reg::Config::IsInput(RelInPortB(0, Reg::PortConfig), 8))
                    ++refused;
                RelOutPortB(0, Reg::PortB, uint8_t(program));
                RelOutPortL(0, ownRegister(program), i);
                // program + 1 repeats a nonzero byte four times, e.g. program 2 writes 0x03030303,
                // so a read mixing two programs' writes shows differing bytes.
                RelOutPortL(0, Reg::Reg30, uint32_t(program + 1) * 0x01010101u);
                refused += torn(RelInPortL(0, Reg::Reg30));
            }
            // Only the low 8 bits of the exit status reach the parent, so the count is capped at
            // 255 instead of wrapping to 0, a pass, at 256.
            return std::min(refused, 255);
        }));
    for (int program = 0; program < Programs; ++program)
        start.Send(); // all at once
    for (int program = 0; program < Programs; ++program) {
        EXPECT_EQ(ExitStatus(programs[size_t(program)]), 0) << "refusals of program " << program;
        // Each program's last write to its own register was 2000; any other value means a write
        // was lost.
        EXPECT_EQ(RelInPortL(0, ownRegister(program)), Writes) << "program " << program;
    }
    // None of the 16 × 2000 rounds of calls changed card 0's mode.
    EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x99);
}

TEST_F(SharedCardFile, AProgramKilledHoldingTheLockLeavesTheCardWorking) {
    // 0x80 makes every port an output, so port C can be written and read back below.
    RelOutPortB(0, Reg::PortConfig, 0x80);
    Pipe holding;
    const pid_t holder = StartProgram([&] {
        // The child takes card 0's lock and never lets it go: it signals, then pause waits for a
        // signal, which is the SIGKILL.
        ZarvikSim::HoldCardLock(0, [&] {
            holding.Send();
            pause();
        });
        return 0;
    });
    ASSERT_TRUE(holding.Receive());
    kill(holder, SIGKILL);
    // SIGKILL ends the holder without an exit status, so ExitStatus reports -1.
    EXPECT_EQ(ExitStatus(holder), -1);

    const std::string messages = folder + "/messages";
    const pid_t next = StartProgram([&] {
        // The message comes from the forked child, out of reach of this process's capture, so its
        // standard error goes to a file; 99 marks a failed redirection and differs from 0x3C.
        // StartProgram's Reset already ran before this, so the message must come from the register
        // calls that meet the dead holder's lock.
        if (!freopen(messages.c_str(), "w", stderr))
            return 99;
        RelOutPortB(0, Reg::PortC, 0x3C);
        // _exit does not flush stdio, so the message is flushed here before the child ends.
        std::fflush(stderr);
        return int(RelInPortB(0, Reg::PortC));
    });
    EXPECT_EQ(ExitStatus(next), 0x3C);
    const std::string said = Contents(messages);
    EXPECT_EQ(said, "ZARVIK_SIM_STATE: a program ended while it held card 0 of \"" + path +
                        "\"; this one goes on from the state it left\n");
    // This process sees the child's write, so card 0 stayed usable after its lock holder died.
    EXPECT_EQ(RelInPortB(0, Reg::PortC), 0x3C);
}

// Waits in other programs, `count` of them, until each has taken an interrupt or was aborted.
std::vector<pid_t> StartWaiters(int count) {
    // Each child exits 1 when its wait takes an interrupt, otherwise with the last error modulo
    // 256, since only 8 bits reach the parent: 995 becomes 227.
    std::vector<pid_t> waiters;
    for (int i = 0; i < count; ++i)
        waiters.push_back(StartProgram([] {
            const int32_t result = WaitForIRQ(0);
            return result ? 1 : int(GetLastError() % 256);
        }));
    return waiters;
}

// The first of `waiters` to end, and its exit status; -1 after a minute.
std::pair<pid_t, int> FirstToEnd(const std::vector<pid_t>& waiters) {
    // Checks every waiter once a millisecond; the one returned has been reaped and cannot be
    // waited for again, and {0, -1} means none ended within the minute.
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < deadline) {
        for (const pid_t waiter : waiters) {
            int status = 0;
            if (waitpid(waiter, &status, WNOHANG) == waiter)
                return {waiter, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {0, -1};
}

bool StillRunning(pid_t program) {
    // 0 from WNOHANG means the child has not changed state; a child that has ended is reaped by
    // this call.
    return waitpid(program, nullptr, WNOHANG) == 0;
}

TEST_F(SharedCardFile, AWaitIsWokenByAReg28EdgeWrittenByAnotherProgram) {
    // Reg28 is set to 0 first so that the later 0xFF is a rising edge, the only kind of Reg28
    // write that raises an interrupt.
    RelOutPortB(0, Reg::Reg28, 0x00);
    const auto waiters = StartWaiters(1);
    // A raised interrupt stays pending until a wait takes it, so a child not yet asleep still
    // takes it at once; the sleep only makes the wake-up path the likely one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // most likely asleep by now
    RelOutPortB(0, Reg::Reg28, 0xFF);
    EXPECT_EQ(ExitStatus(waiters[0]), 1);
    // The child's wait consumed the one interrupt, leaving none in the shared count.
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 0u);
}

TEST_F(SharedCardFile, EachInterruptIsTakenByExactlyOneWaitingProgram) {
    const auto waiters = StartWaiters(2);
    ZarvikSim::RaiseInterrupts(0, 1);
    const auto [first, firstStatus] = FirstToEnd(waiters);
    EXPECT_EQ(firstStatus, 1);
    // The other child, not reaped by FirstToEnd.
    const pid_t second = first == waiters[0] ? waiters[1] : waiters[0];
    // 50 ms gives a wrongly woken second child time to end before StillRunning looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(StillRunning(second)) << "one interrupt woke two waits";
    EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 0u);
    // A second interrupt releases the remaining child, which must then exit 1.
    ZarvikSim::RaiseInterrupts(0, 1);
    EXPECT_EQ(ExitStatus(second), 1);
}

// An abort ends the waits of the program that asks for it, not another program's.
TEST_F(SharedCardFile, AnAbortEndsOnlyTheWaitsOfItsOwnProgram) {
    const auto waiters = StartWaiters(1);
    // -1 means the wait has not returned yet.
    std::atomic<int32_t> ownResult{-1};
    std::thread ownWait([&] { ownResult = WaitForIRQ(0); });
    // Waits until card 0 reports a waiting call, since an abort reaches only a wait in progress.
    while (ZarvikSim::WaitingCalls(0) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    AbortRequest(0);
    ownWait.join();
    EXPECT_EQ(ownResult, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(StillRunning(waiters[0])) << "the other program's wait was aborted";
    // The two writes make one rising edge on Reg28, which the surviving child takes, exiting 1.
    RelOutPortB(0, Reg::Reg28, 0x00);
    RelOutPortB(0, Reg::Reg28, 0xFF);
    EXPECT_EQ(ExitStatus(waiters[0]), 1);
}

TEST_F(SharedCardFile, AStormStartedByOneProgramWakesAWaitInAnother) {
    // Port A input, so bit 0 sees port B's bit 8 through the loopback, and bit 0's event is
    // enabled below.
    RelOutPortB(0, Reg::PortConfig, 0x99);
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    const pid_t waiter = StartProgram([] {
        // The child needs 1000 interrupts in a row; any failed wait makes it exit 1 at once.
        for (int i = 0; i < 1000; ++i)
            if (!WaitForIRQ(0))
                return 1;
        return 0;
    });
    RelOutPortB(0, Reg::BitReg(8, Reg::BitOutCtl),
                Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous);
    // 1250 + 1250 = 2500 ticks a period; at 50 kHz that is 125 million ticks a second, so 1000
    // rising edges take about 20 ms of the steady clock.
    RelOutPort(0, Reg::BitReg(8, Reg::BitActiveTime), 1250);
    RelOutPort(0, Reg::BitReg(8, Reg::BitInactiveTime), 1250);
    RelOutPortL(0, Reg::PulseStart, Reg::PulseStartMask(8)); // 50 kHz
    EXPECT_EQ(ExitStatus(waiter), 0);
}

// ---- paths that are not a file of simulated cards ----

struct HostilePath {
    // name labels a row's failures through SCOPED_TRACE.
    const char* name;
    // Makes what the path names in the folder; the path.
    std::function<std::string(const std::string& folder)> make;
    const char* said; // part of the message
};

// The temporary stream writes and closes within the statement; the path is returned so a row can
// build on it, as "a path through a file" does.
std::string Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string Socket(const std::string& path) {
    // Binding an AF_UNIX socket creates a socket node at the path, which stays after close;
    // strncpy keeps the last byte of sun_path for the terminator that the zeroed address supplies.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
    return path;
}

// A file of simulated cards, made by a program on it, with one header field changed.
std::string OursWith(const std::string& path, size_t offset, uint32_t value) {
    // A program started here creates and lays out a genuine card file; then one 4-byte field is
    // overwritten in host byte order, and the in|out stream leaves every other byte as it was. The
    // rows below expect the value at offset 16 to be reported as a layout version and the one at
    // offset 20 as a byte count.
    setenv("ZARVIK_SIM_STATE", path.c_str(), 1);
    ZarvikSim::Reset();
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(offset));
    file.write(reinterpret_cast<const char*>(&value), sizeof value);
    return path;
}

// Each row makes something at a path under the folder that must not be taken as a card file; "a
// missing folder" and "a path through a file" name paths that cannot be created, the second
// because a regular file stands where a folder would be.
const HostilePath HostilePaths[] = {
    {"another file's contents", [](auto& f) { return Write(f + "/notes.txt", "my notes\n"); },
     "/notes.txt\" holds no simulated cards: it begins with \"my notes\\x0A\""},
    {"a folder",
     [](auto& f) {
         fs::create_directory(f + "/dir");
         return f + "/dir";
     },
     "/dir\" is a folder, not a regular file"},
    {"a FIFO",
     [](auto& f) {
         // mkfifo creates the node without opening it.
         EXPECT_EQ(mkfifo((f + "/fifo").c_str(), 0600), 0);
         return f + "/fifo";
     },
     "/fifo\" is a FIFO, not a regular file"},
    {"a socket", [](auto& f) { return Socket(f + "/socket"); }, "/socket\" is a socket"},
    {"a link to nothing",
     [](auto& f) {
         // The link is made to a target that is never created, so it dangles.
         fs::create_symlink(f + "/nowhere", f + "/dangling");
         return f + "/dangling";
     },
     "/dangling\" is a link to a file that does not exist"},
    {"a missing folder", [](auto& f) { return f + "/missing/cards"; },
     "cannot create \"" /* the path */},
    {"a path through a file", [](auto& f) { return Write(f + "/plain", "") + "/cards"; },
     "Not a directory"},
    {"another layout version", [](auto& f) { return OursWith(f + "/v7", 16, 7); },
     "/v7\" holds simulated cards in layout version 7; this program reads version 2"},
    {"another build's layout", [](auto& f) { return OursWith(f + "/other", 20, 31); },
     "bytes of simulated cards where layout version 2 of this build has"},
};

TEST_F(SharedCardFile, PathsThatHoldNoCardsAreRefusedAndLeftAsTheyAre) {
    for (const HostilePath& row : HostilePaths) {
        SCOPED_TRACE(row.name);
        const std::string hostile = row.make(folder);
        // symlink_status does not follow links, so a dangling link counts as existing and keeps
        // the type symlink rather than not_found.
        const bool existed = fs::exists(fs::symlink_status(hostile));
        const auto kind = fs::symlink_status(hostile).type();
        // is_regular_file follows links; contents are kept only for regular files, and the rest
        // are compared by existence and type.
        const std::string before = fs::is_regular_file(hostile) ? Contents(hostile) : "";
        setenv("ZARVIK_SIM_STATE", hostile.c_str(), 1);
        const std::string said = NextProgramsMessages();
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        EXPECT_EQ(said.substr(0, 18), "ZARVIK_SIM_STATE: ");
        EXPECT_NE(said.find("; this program's cards are its own\n"), std::string::npos) << said;
        // StateProblem() must return the message without its closing "; this program's cards are
        // its own\n": the text between the 18-character prefix and the last "; this", with the
        // prefix put back.
        EXPECT_EQ("ZARVIK_SIM_STATE: " + said.substr(18, said.rfind("; this") - 18),
                  ZarvikSim::StateProblem());
        // A private card instead.
        RelOutPortB(0, Reg::PortConfig, 0x80);
        EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x80);
        // The refusal changed nothing at the path: no file made, no link replaced, no contents
        // written.
        EXPECT_EQ(fs::exists(fs::symlink_status(hostile)), existed);
        EXPECT_EQ(fs::symlink_status(hostile).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(Contents(hostile), before);
        }
    }
    // After the loop the "a folder" row's directory is still empty: nothing was put inside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/dir"), {}), 0)
        << "nothing left in the folder";
}

TEST_F(SharedCardFile, ADeviceNodeIsRefusedBeforeItIsOpened) {
    const std::string node = folder + "/null";
    // Creating a character device usually needs privileges, so the test is skipped where the
    // system refuses it.
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod refused here: " << std::strerror(errno);
    setenv("ZARVIK_SIM_STATE", node.c_str(), 1);
    const std::string said = NextProgramsMessages();
    EXPECT_NE(said.find("/null\" is a character device, not a regular file"), std::string::npos)
        << said;
    // The node is still a character device afterwards.
    EXPECT_TRUE(fs::is_character_file(node));
}

TEST_F(SharedCardFile, ALinkToARegularFileIsUsedAndStaysALink) {
    const std::string target = folder + "/target";
    // An empty regular file: the first program lays cards out in it through the link.
    Write(target, "");
    fs::create_symlink(target, folder + "/link");
    setenv("ZARVIK_SIM_STATE", (folder + "/link").c_str(), 1);
    EXPECT_EQ(NextProgramsMessages(), "");
    RelOutPortB(0, Reg::PortConfig, 0x82);
    // Laying out went through the link rather than replacing it with a regular file.
    EXPECT_TRUE(fs::is_symlink(folder + "/link"));
    // Pointing at the target directly and restarting shows the card written through the link.
    setenv("ZARVIK_SIM_STATE", target.c_str(), 1);
    EXPECT_EQ(NextProgramsMessages(), "");
    EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x82) << "the card lives in the link's target";
}

TEST_F(SharedCardFile, AMissingFileIsCreatedAndAnEmptyOneLaidOut) {
    // The fixture's Reset made the file, so it exists with a laid-out size before the test touches
    // it.
    EXPECT_TRUE(fs::is_regular_file(path)) << "the fixture's program created it";
    const auto size = fs::file_size(path);
    EXPECT_GT(size, 0u);
    // Truncating leaves an empty regular file, which the next program lays out again to the same
    // size instead of refusing it as holding no cards.
    std::ofstream(path, std::ios::trunc).close();
    EXPECT_EQ(NextProgramsMessages(), "");
    EXPECT_EQ(fs::file_size(path), size);
    // The fresh layout holds card 0 at power-on, whose mode reads 0x9B.
    EXPECT_EQ(RelInPortB(0, Reg::PortConfig), 0x9B);
}

} // namespace
