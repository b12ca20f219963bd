// The event counting window and the interrupt wait thread against the simulated card.

#include "EventUnit.h"
#include "FunctionWindowTest.h"
#include "IRQThread.h"
#include "InterruptCount.h"
#include "InterruptWaitThread.h"
#include "MainUnit.h"
#include "QtPrinters.h"
#include "RegisterMap.h"
#include "StdCtrls.h"
#include "Timer.h"
#include "Zarvik.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Opens the event window through the base fixture, which tracks it in the global EventForm.
// IRQCount is global and survives windows and tests, so countAtStart lets AllCounted compare only
// this test's counts with the interrupts the simulated card says a worker took.
class EventTest : public FunctionWindowTest<TEventForm, std::atomic<TEventForm*>> {
protected:
    EventTest()
        : FunctionWindowTest(EventForm) {}
    void TearDown() override {
        FunctionWindowTest::TearDown();
        ASSERT_EQ(IRQThread, nullptr) << "the thread went with its window";
    }
    // Handles posted messages until `done` holds; the deadline only guards against a hang.
    static bool Until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60'000); }
    // Waits without handling any message, as a busy user-interface thread would.
    static bool UntilWithoutEvents(const std::function<bool()>& done) {
        // One minute at most, polling every millisecond; false on the deadline.
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        while (!done())
            if (Clock::now() > deadline)
                return false;
            else
                std::this_thread::sleep_for(milliseconds(1));
        return true;
    }
    // A continuous 62.5 MHz train on bit 8 looped back to bit 0 with its event enabled.
    void StartStorm() {
        ZarvikSim::KeepTrace(false);
        sim.continuousTrain(8, 1, 1);
        // Bit 0's event configuration is written with the enable value, in one byte.
        RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    }
    // Every interrupt that a worker took since the test began has been counted.
    ::testing::AssertionResult AllCounted() const {
        const auto taken = int64_t(ZarvikSim::InterruptsTaken(0));
        if (IRQCount - countAtStart == taken)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "counted " << IRQCount - countAtStart << " of " << taken << " taken";
    }
    // Taken when the fixture is built, before the test body opens anything.
    const int64_t countAtStart = IRQCount;
    static void AwaitWaiter() {
        // Until the simulated card 0 counts one waiting call: a worker is inside its wait.
        ASSERT_TRUE(Until([] { return ZarvikSim::WaitingCalls(0) == 1; }));
    }
    QString Status() const { return EventForm.load()->IRQThreadStatusLabel->Caption(); }
};

std::string ByteWrite(uint32_t offset, uint32_t value) {
    return TraceLine("RelOutPortB", offset, value, 2);
}

TEST_F(EventTest, RegisterButtonsMakeTheirAccesses) {
    Trace perBitEnable, perBitDisable;
    // The per-bit buttons touch each of the 24 bits in turn, its event configuration then its
    // count: 0x82 and 0x02 to enable, zeros to disable.
    for (uint32_t bit = 0; bit < 24; ++bit)
        for (auto [trace, cfg, count] :
             {std::tuple{&perBitEnable, 0x82, 0x02}, std::tuple{&perBitDisable, 0x00, 0x00}}) {
            trace->push_back(ByteWrite(Reg::BitReg(bit, Reg::BitEventCfg), cfg));
            trace->push_back(ByteWrite(Reg::BitReg(bit, Reg::BitCount), count));
        }
    TEventForm& w = Open();
    EXPECT_TRUE(sim.trace().empty()) << "creation touches no register";
    // Nonzero contents go into the three long registers, then the trace is taken and dropped, so
    // each case sees only its own accesses.
    RelOutPortL(0, Reg::Reg30, 0x12345678);
    RelOutPortL(0, Reg::Reg40, 0x9ABCDEF0);
    RelOutPortL(0, Reg::Reg60, 0x000000FF);
    sim.trace();
    // The cases run in order on one card, each read coming after the disable that wrote zero to
    // its register; the bit read button makes no access.
    const struct {
        TButton* button;
        Trace accesses;
    } cases[] = {
        {w.EnableButton28, {ByteWrite(0x28, 0xFF)}},
        {w.BurstButton28, {ByteWrite(0x28, 0xFF), ByteWrite(0x28, 0x00), ByteWrite(0x28, 0x00)}},
        {w.DisableButton28, {ByteWrite(0x28, 0x00)}},
        {w.EnableButton30, {TraceLine("RelOutPortL", 0x30, 0xFFFFFFFF, 8)}},
        {w.DisableButton30, {TraceLine("RelOutPortL", 0x30, 0, 8)}},
        {w.ReadButton30, {TraceLine("RelInPortL", 0x30, 0, 8)}},
        {w.EnableButton40, {TraceLine("RelOutPortL", 0x40, 0xFFFFFFFF, 8)}},
        {w.DisableButton40, {TraceLine("RelOutPortL", 0x40, 0, 8)}},
        {w.ReadButton40, {TraceLine("RelInPortL", 0x40, 0, 8)}},
        {w.EnableButton60, {ByteWrite(0x60, 0xFF)}},
        {w.DisableButton60, {ByteWrite(0x60, 0x00)}},
        {w.ReadButton60, {TraceLine("RelInPortL", 0x60, 0, 8)}},
        {w.EnableButtonBit, perBitEnable},
        {w.DisableButtonBit, perBitDisable},
        {w.ReadButtonBit, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        const auto start = Clock::now();
        QTest::mouseClick(c.button, Qt::LeftButton);
        if (c.button == w.BurstButton28) {
            EXPECT_GE(Clock::now() - start, milliseconds(2)) << "two pauses of 1 ms";
        }
        EXPECT_EQ(sim.trace(), c.accesses);
        // Register buttons leave both labels empty.
        EXPECT_EQ(w.IRQLabel->Caption(), "");
        EXPECT_EQ(w.IRQThreadStatusLabel->Caption(), "");
    }
}

TEST_F(EventTest, Base28ButtonsTakeTheFocusAndAnswerTheirAccelerators) {
    TEventForm& w = Open();
    // Key clicks reach the accelerators only in the active window.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Button1->setFocus();
    for (const auto& [key, button, value] : {std::tuple{Qt::Key_E, w.EnableButton28, 0xFF},
                                             {Qt::Key_D, w.DisableButton28, 0x00},
                                             {Qt::Key_B, w.BurstButton28, 0x00}}) {
        SCOPED_TRACE(button->objectName().toStdString());
        sim.trace();
        QTest::keyClick(&w, key, Qt::AltModifier);
        EXPECT_TRUE(Until([&] { return !sim.trace().empty(); })) << "the accelerator clicks";
        EXPECT_TRUE(button->hasFocus());
        // Moving the focus away and calling the handler directly separates the handler's own focus
        // change from the one the click makes.
        w.Button2->setFocus();
        button->OnClick(button);
        EXPECT_TRUE(button->hasFocus()) << "the handler moves the focus itself";
        // The last access is the button's final byte write; the burst ends on 0x00.
        EXPECT_EQ(sim.trace().back(), ByteWrite(0x28, uint32_t(value)));
    }
}

TEST_F(EventTest, LayoutAndTabOrder) {
    TEventForm& w = Open();
    EXPECT_EQ(w.Caption(), "Event Counting");
    EXPECT_EQ(w.AnchorPanel->BoundsRect(), w.rect());
    EXPECT_EQ(w.Button2->BoundsRect(), QRect(8, 40, 184, 24));
    EXPECT_EQ(w.GroupBox5->BoundsRect(), QRect(8, 296, 184, 48));
    EXPECT_EQ(w.BurstButton28->BoundsRect(), QRect(64, 16, 56, 24));
    EXPECT_EQ(w.IRQLabel->BoundsRect(), QRect(8, 376, 184, 80));
    EXPECT_EQ(w.IRQLabel->Alignment(), TAlignment::Center);
    EXPECT_EQ(w.IRQLabel->Layout(), TTextLayout::Center);
    QStringList order;
    QWidget* next = w.Button1;
    // The first eight tab stops from Button1 in focus-chain order; widgets without tab focus are
    // passed over.
    while (order.size() < 8) {
        if (next->focusPolicy() & Qt::TabFocus)
            order << next->objectName();
        next = next->nextInFocusChain();
    }
    EXPECT_EQ(order,
              (QStringList{"Button1", "Button2", "DisableButton28", "EnableButton28",
                           "BurstButton28", "EnableButton30", "DisableButton30", "ReadButton30"}));
    const int width = w.GroupBox3->Width();
    // processEvents lets the resize reach the anchored controls before they are measured.
    w.resize(w.width() + 30, w.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.GroupBox3->Width(), width + 30) << "anchored left and right";
    EXPECT_EQ(w.IRQLabel->Width(), 184 + 30);
}

TEST_F(EventTest, DetectCountsAndAbortEnds) {
    TEventForm& w = Open();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    TIRQThread* thread = IRQThread.get();
    ASSERT_NE(thread, nullptr);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(IRQThread.get(), thread) << "a second detect starts nothing";
    AwaitWaiter();
    EXPECT_TRUE(Until([&] { return Status() == "Waiting For IRQs"; }));
    const int64_t before = IRQCount;
    // Two interrupts raised while the worker waits must each be counted and shown.
    ZarvikSim::RaiseInterrupts(0, 2);
    EXPECT_TRUE(Until([&] { return IRQCount == before + 2; }));
    EXPECT_EQ(w.IRQLabel->Caption(), QString::number(before + 2));
    // Back in its wait before the stop, so the stop has a wait to abort and the trace below shows
    // that wait end.
    AwaitWaiter();
    // Drops the accesses so far; the trace that follows is the stop's alone.
    sim.trace();

    QTest::mouseClick(w.Button2, Qt::LeftButton);
    // The stop returns only after the worker has ended, and the thread is gone at once.
    EXPECT_EQ(IRQThread, nullptr);
    // The abort is repeated until the worker has ended, however slowly it runs: at least one
    // abort before the wait's end, the failed wait once, nothing else.
    const Trace stop = sim.trace();
    ASSERT_GE(stop.size(), 2u);
    EXPECT_EQ(stop.front(), "AbortRequest 0");
    EXPECT_EQ(std::count(stop.begin(), stop.end(), "WaitForIRQ 0 0"), 1);
    EXPECT_EQ(std::count(stop.begin(), stop.end(), "AbortRequest 0"), ptrdiff_t(stop.size() - 1));
    EXPECT_EQ(Status(), "Waiting For IRQs") << "the end message is handled afterwards";
    EXPECT_TRUE(Until([&] { return Status() == "Aborted"; }));

    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(sim.trace(), (Trace{"AbortRequest 0"})) << "in idle: only the abort";
    QCoreApplication::processEvents();
    // The status stays: an abort without a worker reports nothing.
    EXPECT_EQ(Status(), "Aborted");
}

TEST_F(EventTest, AFailedWaitShowsItsCodeUntilAbort) {
    TEventForm& w = Open();
    // The next wait on card 0 fails with last error 31, shown as hexadecimal 1F.
    ZarvikSim::FailNextWait(0, 31);
    std::vector<std::pair<uintptr_t, intptr_t>> statuses;
    // Records each status message as WParam and LParam before handing it to the window's own
    // handler: 1 with 0 for the start, then 0 with the code for the end.
    w.SetMessageHandler(WM_IRQTHREADSTATUS, [&](TMessage& message) {
        statuses.emplace_back(message.WParam, message.LParam);
        w.WMIRQThreadStatus(message);
    });
    w.Button1Click(w.Button1);
    EXPECT_TRUE(Until([&] { return Status() == "Error 1F"; }));
    EXPECT_EQ(statuses, (std::vector<std::pair<uintptr_t, intptr_t>>{{1, 0}, {0, 31}}));
    ASSERT_NE(IRQThread, nullptr) << "the finished thread stays";
    EXPECT_TRUE(IRQThread->Finished());
    sim.trace();
    // With a finished thread held, detect starts no new one, and stop releases it without an
    // abort.
    w.Button1Click(w.Button1);
    w.Button2Click(w.Button2);
    EXPECT_EQ(IRQThread, nullptr);
    EXPECT_TRUE(sim.trace().empty()) << "no new thread, no abort for a finished one";
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), "Error 1F");
}

TEST(EventStatusText, Codes) {
    EXPECT_EQ(IRQThreadStatusText(1, 0), "Waiting For IRQs");
    EXPECT_EQ(IRQThreadStatusText(0, 995), "Aborted");
    EXPECT_EQ(IRQThreadStatusText(0, 6), "Error 6");
    EXPECT_EQ(IRQThreadStatusText(0, 31), "Error 1F");
    EXPECT_EQ(IRQThreadStatusText(0, 0), "Error 0");
    // A code above 2^31 shows all eight hexadecimal digits.
    EXPECT_EQ(IRQThreadStatusText(0, intptr_t(0x80070005u)), "Error 80070005");
}

TEST_F(EventTest, TheCountGoesOnAcrossWindows) {
    TEventForm& first = Open();
    // IRQCount is global, so the second window's count goes on from the first: 2 + 1 = 3 past the
    // start.
    const int64_t start = IRQCount;
    first.Button1Click(nullptr);
    ZarvikSim::RaiseInterrupts(0, 2);
    EXPECT_TRUE(Until([&] { return IRQCount == start + 2; }));
    first.Close();
    EXPECT_EQ(IRQThread, nullptr) << "closing ends detection";
    EXPECT_EQ(EventForm, nullptr);
    // Deletes the closed window, which Qt left for later, before the second opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TEventForm& second = Open();
    // A new window shows nothing until its first interrupt.
    EXPECT_EQ(second.IRQLabel->Caption(), "");
    second.Button1Click(nullptr);
    ZarvikSim::RaiseInterrupts(0, 1);
    EXPECT_TRUE(Until([&] { return second.IRQLabel->Caption() == QString::number(start + 3); }));
}

// A closed window that Qt deletes only later leaves the thread of the window opened meanwhile
// alone.
TEST_F(EventTest, AClosedWindowGoingLaterStopsOnlyItsOwnThread) {
    TEventForm& first = Open();
    first.Button1Click(nullptr);
    AwaitWaiter();
    first.Close();
    // No event is handled until the first window goes: the second one's thread then waits.
    TEventForm& second = Open();
    second.Button1Click(nullptr);
    // Polled without the event loop, so the first window's deferred deletion cannot run early.
    ASSERT_TRUE(UntilWithoutEvents([] { return ZarvikSim::WaitingCalls(0) == 1; }));
    // Handles the second window's queued reports by hand, the start among them.
    second.HandleWaitingMessages();
    ASSERT_EQ(Status(), "Waiting For IRQs");
    sim.trace();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the first one goes
    EXPECT_EQ(EventForm, &second);
    ASSERT_NE(IRQThread, nullptr);
    EXPECT_TRUE(sim.trace().empty()) << "no abort";
    const int64_t before = IRQCount;
    // The surviving thread still counts.
    ZarvikSim::RaiseInterrupts(0, 1);
    EXPECT_TRUE(Until([&] { return IRQCount == before + 1; }));
    EXPECT_EQ(Status(), "Waiting For IRQs");
}

TEST_F(EventTest, TheCountStopsAtItsLargestValue) {
    TEventForm& w = Open();
    const int64_t count = IRQCount;
    // One below the largest, so two interrupts show the step to the largest and then the stop
    // there.
    IRQCount = std::numeric_limits<int64_t>::max() - 1;
    for (const char* shown : {"9223372036854775807", "9223372036854775807"}) {
        TMessage interrupt{WM_IRQOCCURRED, 0, 0, 0};
        w.WMIRQOccurred(interrupt);
        EXPECT_EQ(w.IRQLabel->Caption(), shown);
    }
    EXPECT_EQ(IRQCount, std::numeric_limits<int64_t>::max());
    // Restores the global count for the tests after.
    IRQCount = count;
}

TEST(InterruptCount, OneMoreStopsAtTheLargestCount) {
    constexpr uint64_t Largest = uint64_t(MaxInterruptCount);
    EXPECT_EQ(CountedOneMore(int64_t(0)), 1);
    EXPECT_EQ(CountedOneMore(MaxInterruptCount - 1), MaxInterruptCount);
    EXPECT_EQ(CountedOneMore(MaxInterruptCount), MaxInterruptCount);
    EXPECT_EQ(CountedOneMore(uint64_t(0)), 1u);
    EXPECT_EQ(CountedOneMore(Largest - 1), Largest);
    EXPECT_EQ(CountedOneMore(Largest), Largest) << "the unsigned count stops where JSON's does";
}

TEST_F(EventTest, TheFlashFadesByHalvesOnTheTimersRhythm) {
    TEventForm& w = Open();
    TMessage interrupt{WM_IRQOCCURRED, 0, 0, 7};
    // An interrupt shows the count in blue on white and starts the 15 ms flash timer; the message
    // result stays 0.
    w.WMIRQOccurred(interrupt);
    EXPECT_EQ(interrupt.Result, 0);
    const auto background = [&] { return w.IRQLabel->palette().color(QPalette::Window); };
    EXPECT_EQ(background(), QColor(255, 255, 255));
    EXPECT_EQ(w.IRQLabel->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(w.FlashTime->isActive());
    EXPECT_EQ(w.FlashTime->Interval(), 15);
    const int timer = w.FlashTime->timerId();
    // Were the timer restarted, a storm of interrupts would keep postponing every tick.
    QTest::qWait(5);
    w.WMIRQOccurred(interrupt);
    EXPECT_EQ(w.FlashTime->timerId(), timer) << "the running timer keeps its rhythm";

    // Each tick halves the grey level, 255 → 127 → 63 … → 0: eight ticks from white to black.
    for (int level : {0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00}) {
        w.FlashTimeTimer(w.FlashTime);
        EXPECT_EQ(background(), QColor(level, level, level));
        EXPECT_TRUE(w.FlashTime->isActive());
    }
    w.FlashTimeTimer(w.FlashTime);
    EXPECT_FALSE(w.FlashTime->isActive()) << "off on the ninth tick";
    EXPECT_EQ(background(), QColor(0, 0, 0));
    EXPECT_EQ(w.IRQLabel->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// Stops at random points of the worker: waiting, reporting, between two waits, waiting for room
// in a full queue, with and without the event loop running between the cycles (the parameter).
// No stop may wait for an interrupt (no interrupt comes unless raised: a stop that needed one
// would hang), and no interrupt taken may go uncounted.
class EventStopTest : public EventTest, public testing::WithParamInterface<bool> {};

TEST_P(EventStopTest, StopsAtRandomPointsEndAndLoseNothing) {
    const bool eventLoop = GetParam();
    TEventForm& w = Open();
    ZarvikSim::KeepTrace(false);
    // A fixed seed repeats the same pauses and bursts on every run.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pause(0, 200);
    std::uniform_int_distribution<int> burst(0, 6000);
    for (int round = 0; round < 10'000; ++round) {
        // Each round is a detect, maybe a burst, a pause of up to 200 µs, then a stop.
        w.Button1Click(nullptr);
        // Whatever the round before showed, this round's end must replace it.
        w.IRQThreadStatusLabel->SetCaption(QStringLiteral("Error 1F"));
        if (round % 3 == 0) // now and then more than the queue holds
            ZarvikSim::RaiseInterrupts(0, uint64_t(burst(random)) +
                                              (round % 300 == 0 ? TMessageQueue::Capacity : 0));
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        w.Button2Click(nullptr);
        if (eventLoop)
            QCoreApplication::processEvents();
        // Button2 has released the thread before returning, event loop or not.
        ASSERT_EQ(IRQThread, nullptr);
        if (round % 2 == 0) { // the other rounds leave their reports to the next detect
            w.HandleWaitingMessages();
            ASSERT_EQ(Status(), "Aborted") << "round " << round;
        }
    }
    // Counts may still sit in the window's queue when the loop ends, so both are polled.
    EXPECT_TRUE(Until([&] { return AllCounted(); })) << AllCounted();
    EXPECT_TRUE(Until([&] { return Status() == "Aborted"; })) << Status().toStdString();
    w.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(, EventStopTest, testing::Bool(), [](const auto& passes) {
    return passes.param ? "EventLoopAfterEachCycle" : "NoEventLoop";
});

TEST_F(EventTest, AThreadObjectThatNeverStartedIsDestroyedAtOnce) {
    std::make_unique<TIRQThread>().reset(); // a hang here is the fault
    EXPECT_TRUE(sim.trace().empty()) << "no abort for a thread that never waited";
}

// Whichever way the window goes during a storm, every interrupt the worker took is counted.
TEST_F(EventTest, ClosingDuringAStormLosesNoInterrupt) {
    application->CreateForm(MainForm);
    // Three ways the window goes: its own close, the main form's page change to card selection,
    // and the application's destruction.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close", [] { EventForm.load()->Close(); }},
        {"Card Selection",
         [] {
             bool allow = true;
             MainForm->MainPagesChanging(MainForm->MainPages, allow);
         }},
        {"program end", [this] { application.reset(); }},
    };
    for (int round = 0; round < 20; ++round)
        for (const auto& [way, close] : ways) {
            SCOPED_TRACE(testing::Message() << way << ", round " << round);
            // The program end destroys the application; the next way starts from a fresh fixture
            // set-up and main form.
            if (!application) {
                SetUp();
                application->CreateForm(MainForm);
            }
            MainForm->EventCountButtonClick(nullptr);
            ASSERT_NE(EventForm, nullptr);
            StartStorm();
            const uint64_t before = ZarvikSim::InterruptsTaken(0);
            EventForm.load()->Button1Click(nullptr);
            // More than 1000 interrupts taken: the storm is in full run when the window goes.
            ASSERT_TRUE(Until([&] { return ZarvikSim::InterruptsTaken(0) > before + 1000; }));
            close();
            EXPECT_EQ(EventForm, nullptr);
            EXPECT_EQ(IRQThread, nullptr);
            // Checked at once, with no event handled: the close itself has counted all the worker
            // took.
            EXPECT_TRUE(AllCounted());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    application.reset();
    MainForm = nullptr;
}

// Wherever the stop finds the worker, the window ends with the thread's true status, and the
// status shown before never survives.
TEST_F(EventTest, EachStopPointEndsWithItsTrueStatus) {
    // Each case first shows a status other than the one its stop must end with, so a stale label
    // cannot pass.
    const struct {
        const char* where;
        const char* previous;
        const char* status;
        std::function<void(TEventForm&)> reach;
    } cases[] = {
        {"at once, behind a queue that an earlier thread filled", "Error 1F", "Aborted",
         [](TEventForm& w) {
             // A full queue before the start: the worker's start report finds no room, and the
             // stop finds it there.
             for (uint32_t i = 0; i < TMessageQueue::Capacity; ++i)
                 ASSERT_TRUE(PostMessage(&w, WM_IRQTHREADSTATUS, 0, 31));
             w.Button1Click(nullptr);
         }},
        {"waiting for room in a full queue", "Error 1F", "Aborted",
         [this](TEventForm& w) {
             StartStorm();
             w.Button1Click(nullptr);
             // The storm fills the queue while no event is handled, until the worker waits for
             // room.
             ASSERT_TRUE(UntilWithoutEvents([&] { return w.Messages()->PosterWaitsForRoom(); }));
         }},
        {"waiting for an interrupt", "Error 1F", "Aborted",
         [](TEventForm& w) {
             w.Button1Click(nullptr);
             AwaitWaiter();
         }},
        {"between interrupts of a storm", "Error 1F", "Aborted",
         [this](TEventForm& w) {
             StartStorm();
             const uint64_t before = ZarvikSim::InterruptsTaken(0);
             w.Button1Click(nullptr);
             ASSERT_TRUE(Until([&] { return ZarvikSim::InterruptsTaken(0) > before + 1000; }));
         }},
        {"after a failed wait", "Aborted", "Error 1F",
         [](TEventForm& w) {
             w.Button1Click(nullptr);
             AwaitWaiter();
             ZarvikSim::FailNextWait(0, 31);
             // The failed wait ends the thread on its own; the later stop has nothing to abort,
             // and the end keeps code 31.
             ASSERT_TRUE(UntilWithoutEvents([] { return IRQThread->Finished(); }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        TEventForm& w = Open();
        ASSERT_TRUE(
            PostMessage(&w, WM_IRQTHREADSTATUS, 0, QString(c.previous) == "Aborted" ? 995 : 31));
        w.HandleWaitingMessages();
        ASSERT_EQ(Status(), QString(c.previous));
        c.reach(w);
        w.Button2Click(nullptr);
        w.HandleWaitingMessages(); // the thread has ended: all it reported waits
        EXPECT_EQ(Status(), QString(c.status));
        EXPECT_TRUE(AllCounted());
        w.Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The thread's own reports wherever a stop finds it, through a reader that can hold it: before
// its start report and while it waits for room (as behind a full queue), and while it reports an
// interrupt. Every end reports its status, once, last.
class TRecordingWaitThread : public TInterruptWaitThread {
public:
    struct THold {
        int roomWait = -1;      // this wait for room (0: the first) lasts until the stop
        bool interrupt = false; // the first interrupt report lasts until the stop request
    };
    TRecordingWaitThread(THold hold, std::vector<std::string>& reports)
        : hold_(hold)
        , reports_(reports) {}
    // As the base class requires, the most derived destructor stops the thread before hold_ and
    // reports_ go.
    ~TRecordingWaitThread() override { StopAndWait(); }
    std::atomic<bool> Held{false};

protected:
    bool WaitForRoom(const std::stop_token& stop) override {
        // Counts every call; only the call numbered roomWait holds.
        if (roomWaits_++ != hold_.roomWait)
            return true;
        Held = true;
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is never true, so only the stop request ends this wait, and the wait then
        // returns false, as a wait for room that the stop ended must.
        return never.wait(lock, stop, [] { return false; });
    }
    void ReportStart() override { reports_.push_back("start"); }
    void ReportInterrupt() override {
        reports_.push_back("interrupt");
        // exchange lets only the first interrupt report hold; it spins until the thread is
        // terminated.
        if (hold_.interrupt && !Held.exchange(true))
            while (!Terminated())
                std::this_thread::yield();
    }
    void ReportEnd(uint32_t code) override { reports_.push_back("end " + std::to_string(code)); }

private:
    const THold hold_;
    std::vector<std::string>& reports_;
    int roomWaits_ = 0;
};

TEST_F(EventTest, TheThreadReportsItsEndWhereverTheStopFindsIt) {
    using Hold = TRecordingWaitThread::THold;
    // Room waits are numbered from 0 before the start report, then one before each wait: holding
    // wait 3 lets two interrupts through first.
    const struct {
        const char* where;
        Hold hold;
        uint64_t interrupts;
        Trace reports;
    } cases[] = {
        {"before its start report", {0, false}, 0, {"end 995"}},
        {"waiting for room", {3, false}, 2, {"start", "interrupt", "interrupt", "end 995"}},
        {"waiting for an interrupt", {}, 0, {"start", "end 995"}},
        {"between interrupts", {-1, true}, 1, {"start", "interrupt", "end 995"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Raised before the thread starts, so each case's interrupts are pending for its waits.
        ZarvikSim::RaiseInterrupts(0, c.interrupts);
        Trace reports;
        auto thread = TThread::CreateRunning<TRecordingWaitThread>(c.hold, reports);
        if (c.hold.roomWait >= 0 || c.hold.interrupt)
            ASSERT_TRUE(UntilWithoutEvents([&] { return thread->Held.load(); }));
        else
            AwaitWaiter();
        // Destroying the thread stops it and waits for its end.
        thread.reset();
        EXPECT_EQ(reports, c.reports);
        // Every interrupt raised was taken.
        EXPECT_EQ(ZarvikSim::PendingInterrupts(0), 0u);
    }
}

// Program end with the window open and the thread waiting: the window goes without its close
// handling, the thread ends first.
TEST_F(EventTest, ProgramEndWhileWaiting) {
    for (int round = 0; round < 50; ++round) {
        TEventForm& w = Open();
        w.Button1Click(nullptr);
        // Half the rounds end the program before the worker reaches its wait.
        if (round % 2 == 0)
            AwaitWaiter();
        // Destroys the application while the thread may still be starting or waiting.
        application.reset();
        EXPECT_EQ(IRQThread, nullptr);
        EXPECT_EQ(EventForm, nullptr);
        QCoreApplication::processEvents(); // nothing is delivered to the destroyed window
        // A fresh application for the next round.
        SetUp();
    }
}

// A continuous 62.5 MHz train on bit 8 looped back to bit 0 with its event enabled.
TEST_F(EventTest, AStormIsCountedExactlyWhileTheWindowKeepsFlashing) {
    TEventForm& w = Open();
    ZarvikSim::KeepTrace(false);
    sim.continuousTrain(8, 1, 1);
    w.EnableButtonBitClick(nullptr);
    int ticks = 0;
    // Wraps the window's own timer handler to count ticks.
    const TNotifyEvent flash = w.FlashTime->OnTimer;
    w.FlashTime->OnTimer = [&](TComponent* sender) {
        ++ticks;
        flash(sender);
    };
    const int64_t before = IRQCount;
    w.Button1Click(nullptr);
    EXPECT_TRUE(Until([&] { return IRQCount - before > 1000 && ticks > 3; }))
        << "the storm is counted while the flash timer runs";
    w.Button2Click(nullptr);
    EXPECT_TRUE(Until([&] { return Status() != "Waiting For IRQs"; }));
    // The storm ends as a stop, never as a failed wait.
    EXPECT_EQ(Status(), "Aborted");
    EXPECT_TRUE(AllCounted());
    // After the stop the caption holds the final count.
    EXPECT_EQ(w.IRQLabel->Caption(), QString::number(IRQCount));
    EXPECT_TRUE(Until([&] { return w.IRQLabel->text() == QString::number(IRQCount); }))
        << "the screen catches up";
}

} // namespace
