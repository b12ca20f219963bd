// The form library's behaviours that the windows rely on, through the real Qt widgets.

#include "Clicks.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "IdleWakeUp.h"
#include "LastError.h"
#include "Messages.h"
#include "QtPrinters.h"
#include "SpscRing.h"
#include "StdCtrls.h"
#include "Thread.h"
#include "WinApi.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

// SetChecked(true) by code runs OnClick once for the newly checked radio and unchecks its partner
// in the same group. Setting it again, or a user's click on the radio already checked, runs
// nothing.
TEST(RadioButton, SelectionRunsTheClickHandlerOnceAndDeselectsItsPartner) {
    TForm form;
    auto* group = new TGroupBox(&form);
    group->SetBounds(0, 0, 200, 80);
    auto* first = new TRadioButton(group);
    auto* second = new TRadioButton(group);
    std::vector<TComponent*> clicks;
    first->OnClick = second->OnClick = [&](TComponent* sender) { clicks.push_back(sender); };

    first->SetChecked(true);
    EXPECT_EQ(clicks, std::vector<TComponent*>{first});
    first->SetChecked(true); // already selected: nothing
    EXPECT_EQ(clicks.size(), 1u);

    second->SetChecked(true);
    EXPECT_EQ(clicks, (std::vector<TComponent*>{first, second}));
    EXPECT_FALSE(first->Checked());

    // The buttons get bounds before the form is shown so that ClickRadio lands on each one.
    first->SetBounds(8, 16, 60, 17);
    second->SetBounds(8, 40, 60, 17);
    form.show();
    ClickRadio(second); // a user's click on the selected one
    EXPECT_EQ(clicks.size(), 2u);
    ClickRadio(first);
    EXPECT_EQ(clicks, (std::vector<TComponent*>{first, second, first}));
    EXPECT_FALSE(second->Checked());
}

// ItemIndex set by code runs OnClick only when the index changes. -1 at the start runs nothing,
// and -1 later clears the checked button without a click.
TEST(RadioGroup, ItemIndexFromCodeRunsTheClickHandlerAndMinusOneSelectsNothing) {
    TForm form;
    auto* group = new TRadioGroup(&form);
    group->SetBounds(0, 0, 100, 80);
    group->SetItems({"a", "b"});
    int clicks = 0;
    group->OnClick = [&](TComponent*) { ++clicks; };

    group->SetItemIndex(-1);
    EXPECT_EQ(clicks, 0);
    group->SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(group->ItemIndex(), 1);
    group->SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_FALSE(group->Button(1)->isChecked());
    EXPECT_EQ(clicks, 1);
}

// The range is 1 to 256, with the position at 256 before the handler is attached. Positions are
// clamped: 1000 stays 256 and runs nothing, lowering the maximum to 100 moves the position and
// runs OnChange with 100, and -5 becomes 1.
TEST(TrackBar, ChangeHandlerRunsForMovedPositionsOnlyAndPositionStaysInRange) {
    TForm form;
    auto* track = new TTrackBar(&form);
    track->SetBounds(0, 0, 200, 32);
    track->SetMin(1);
    track->SetMax(256);
    track->SetPosition(256);
    std::vector<int> seen;
    track->OnChange = [&](TComponent*) { seen.push_back(track->Position()); };

    track->SetPosition(256); // unchanged
    EXPECT_TRUE(seen.empty());
    track->SetPosition(1000); // clamped to the maximum it already has
    EXPECT_TRUE(seen.empty());
    track->SetMax(100); // the maximum pulls the position down
    EXPECT_EQ(seen, std::vector<int>{100});
    track->SetPosition(-5);
    EXPECT_EQ(track->Position(), 1);
    EXPECT_EQ(seen, (std::vector<int>{100, 1}));

    form.show();
    track->setFocus();
    // Each arrow key moves the position by one and runs the handler. A Left press at the minimum
    // changes nothing, so the second Left adds no entry.
    QTest::keyClick(track, Qt::Key_Right); // the user moves it
    EXPECT_EQ(seen, (std::vector<int>{100, 1, 2}));
    QTest::keyClick(track, Qt::Key_Left);
    QTest::keyClick(track, Qt::Key_Left); // at the minimum already: no change
    EXPECT_EQ(seen, (std::vector<int>{100, 1, 2, 1}));

    // When the minimum equals the maximum, the position stays 1.
    track->SetMin(1);
    track->SetMax(1);
    EXPECT_EQ(track->Position(), 1);
}

// A two-page control fills the form. Its OnChanging guard counts each question in asked and
// answers with allowChange, and tests change allowChange between steps.
class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetClientSize(300, 200);
        pages = new TPageControl(&form);
        pages->SetAlign(TAlign::Client);
        first = new TTabSheet;
        first->SetCaption("First");
        pages->AddPage(first);
        second = new TTabSheet;
        second->SetCaption("Second");
        pages->AddPage(second);
        pages->OnChanging = [this](TComponent*, bool& allow) {
            ++asked;
            allow = allowChange;
        };
        form.show();
    }
    void ClickTab(int index) {
        QTabBar* bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    TForm form;
    TPageControl* pages = nullptr;
    TTabSheet* first = nullptr;
    TTabSheet* second = nullptr;
    int asked = 0;
    bool allowChange = true;
};

// A refused click leaves the first page shown, and an allowed one turns to the second. A click on
// the tab already shown asks nothing.
TEST_F(PageControlTest, AUserClickIsAskedFirstAndCanBeRefused) {
    allowChange = false;
    ClickTab(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pages->ActivePage(), first);

    allowChange = true;
    ClickTab(1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(pages->ActivePage(), second);

    ClickTab(1); // the page shown: no change, nothing asked
    EXPECT_EQ(asked, 2);
}

// Right on the tab bar and Ctrl+Tab on the control are each asked once and both refused. Left on
// the first page has nowhere to go and is not asked. A whole wheel step of -120 is the third
// question, also refused.
TEST_F(PageControlTest, KeyboardChangesAreAskedToo) {
    allowChange = false;
    pages->tabBar()->setFocus();
    QTest::keyClick(pages->tabBar(), Qt::Key_Right);
    QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(pages->ActivePage(), first);
    QTest::keyClick(pages->tabBar(), Qt::Key_Left); // no page to the left: nothing to ask
    EXPECT_EQ(asked, 2);

    QWheelEvent wheel(QPointF(5, 5), pages->tabBar()->mapToGlobal(QPointF(5, 5)), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pages->tabBar(), &wheel);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(pages->ActivePage(), first);
}

// Qt turns the wheel over the tab bar into a page change only past whole steps; the guard is asked
// exactly when the page is about to change, and never for a movement that changes nothing.
TEST_F(PageControlTest, WheelAndTouchpadAskExactlyWhenThePageWouldChange) {
    // -30 is a quarter wheel step and -120 a whole one; the touchpad row carries pixel deltas as
    // well.
    const struct {
        const char* name;
        QPoint angleDelta;
        QPoint pixelDelta;
    } cases[] = {
        {"small wheel step", {0, -30}, {}},
        {"whole wheel step", {0, -120}, {}},
        {"touchpad pixels", {0, -24}, {0, -12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pages->SetActivePage(first);
        asked = 0;
        allowChange = true;
        QWheelEvent wheel(QPointF(5, 5), pages->tabBar()->mapToGlobal(QPointF(5, 5)), c.pixelDelta,
                          c.angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pages->tabBar(), &wheel);
        // Whether the page changed is read from the result. The expectation is set only for the
        // two wheel rows, but in every row the guard must be asked exactly when the page changed.
        const bool changed = pages->ActivePage() == second;
        EXPECT_EQ(asked, changed ? 1 : 0);
        // The tab bar and the page control must agree on the current index, so a refused change
        // cannot leave the tab moved and the page not.
        EXPECT_EQ(pages->currentIndex(), pages->tabBar()->currentIndex());
        if (c.angleDelta.y() == -30) {
            EXPECT_FALSE(changed);
        } else if (c.angleDelta.y() == -120) {
            EXPECT_TRUE(changed);
        }
    }
}

// The tab bar's accessible child 1 is the second tab, and its press action is refused once and
// then allowed.
TEST_F(PageControlTest, TheAccessiblePressActionIsAskedAndCanBeRefused) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(pages->tabBar());
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* tab = bar->child(1);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->actionInterface(), nullptr);
    allowChange = false;
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pages->ActivePage(), first);
    EXPECT_EQ(pages->tabBar()->currentIndex(), 0) << "the tab shown goes back too";
    allowChange = true;
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(pages->ActivePage(), second);
}

// SetActivePage by code changes the page without asking, even with allowChange false.
TEST_F(PageControlTest, AChangeByCodeIsNotAsked) {
    allowChange = false;
    pages->SetActivePage(second);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(pages->ActivePage(), second);
}

TEST(Layout, AControlAnchoredLeftAndRightWidensWithItsParent) {
    TForm form;
    form.SetClientSize(200, 100);
    auto* panel = new TPanel(&form);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetAnchors(akLeft | akTop | akRight | akBottom);
    auto* stretched = new TButton(panel);
    stretched->SetBounds(8, 8, 168, 24);
    stretched->SetAnchors(akLeft | akTop | akRight);
    auto* fixed = new TButton(panel);
    fixed->SetBounds(8, 40, 50, 24);
    auto* rightAnchored = new TButton(panel);
    rightAnchored->SetBounds(150, 40, 40, 24);
    rightAnchored->SetAnchors(akTop | akRight);

    // The client grows by 60 across and 30 down. The stretched button grows from 168 to 228, the
    // right-anchored one moves from 150 to 210, the unanchored one stays, and the panel anchored
    // on all sides fills the new 260 by 130.
    form.SetClientSize(260, 130); // by code
    EXPECT_EQ(stretched->BoundsRect(), QRect(8, 8, 228, 24));
    EXPECT_EQ(fixed->BoundsRect(), QRect(8, 40, 50, 24));
    EXPECT_EQ(rightAnchored->BoundsRect(), QRect(210, 40, 40, 24));
    EXPECT_EQ(panel->BoundsRect(), QRect(0, 0, 260, 130));

    form.show();
    // A resize by the window system goes the same way: 220 is 20 more than 200, so 168 becomes
    // 188.
    form.resize(220, 130); // by the window system
    QCoreApplication::processEvents();
    EXPECT_EQ(stretched->Width(), 188);
}

// Top-aligned strips stack by their tops, not by creation order: the panel created first, with top
// 300, ends last. Each keeps its height and takes the full client width: 16 at 0, 32 at 16, 48 at
// 48.
TEST(Layout, TopAlignedStripsStackInTheOrderOfTheirTops) {
    TForm form;
    form.SetClientSize(376, 288);
    auto* third = new TPanel(&form);
    third->SetBounds(0, 300, 10, 48);
    auto* first = new TLabel(&form);
    first->SetBounds(0, 0, 10, 16);
    auto* second = new TTrackBar(&form);
    second->SetBounds(0, 20, 10, 32);
    for (TControl* strip : std::vector<TControl*>{first, second, third})
        strip->SetAlign(TAlign::Top);

    EXPECT_EQ(first->BoundsRect(), QRect(0, 0, 376, 16));
    EXPECT_EQ(second->BoundsRect(), QRect(0, 16, 376, 32));
    EXPECT_EQ(third->BoundsRect(), QRect(0, 48, 376, 48));

    second->SetVisible(false); // a hidden strip gives up its place
    EXPECT_EQ(third->Top(), 16);
    // Top-aligned strips follow a new client width.
    form.SetClientSize(400, 288);
    EXPECT_EQ(first->Width(), 400);
}

// Handles posted events until `done` holds; the deadline only guards against a hang.
bool Until(const std::function<bool()>& done) {
    // Each pass handles every pending event and then sleeps 100µs. On the deadline it returns
    // false, so the caller's EXPECT reports instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Waits for `done` without handling any event, as a busy user-interface thread would.
bool UntilWithoutEvents(const std::function<bool()>& done) {
    // No event is handled, so only another thread can make done true.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done())
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    return true;
}

// Messages posted from another thread are queued. None is handled until this thread runs its event
// loop; then all arrive in posting order on the form's own thread. A window with no handler yet
// and a null window both refuse the post.
TEST(Messages, PostedFromAnotherThreadArriveInOrderOnTheUserInterfaceThread) {
    TForm form;
    std::vector<intptr_t> received;
    bool allOnUiThread = true;
    EXPECT_FALSE(PostMessage(&form, WM_USER + 0x99, 0, 0)) << "a window without handlers";
    form.SetMessageHandler(WM_USER + 0x99, [&](TMessage& message) {
        received.push_back(message.LParam);
        allOnUiThread &= QThread::currentThread() == form.thread();
    });
    constexpr int Count = 1000;
    std::thread sender([&] {
        for (int i = 0; i < Count; ++i)
            PostMessage(&form, WM_USER + 0x99, 0, i);
    });
    // Joining first means all 1000 posts are done and still none is handled.
    sender.join();
    EXPECT_TRUE(received.empty()); // queued, not sent
    EXPECT_TRUE(Until([&] { return received.size() >= size_t(Count); }));

    ASSERT_EQ(received.size(), size_t(Count));
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(received[size_t(i)], i);
    EXPECT_TRUE(allOnUiThread);
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
}

// Bursts with pauses of every length between them: each burst must wake the window, however the
// poster's last message and the window's end of a pass meet.
TEST(Messages, EveryBurstWakesTheWindow) {
    // Each round's poster sleeps 0 to 300µs and then posts 1 to 20 messages. This thread meanwhile
    // runs its event loop until the total received equals the total posted, so a burst that woke
    // nothing leaves received short until the deadline.
    TForm form;
    std::atomic<int> received{0};
    form.SetMessageHandler(WM_USER, [&](TMessage&) { ++received; });
    std::mt19937 random(5);
    std::uniform_int_distribution<int> burst(1, 20);
    std::uniform_int_distribution<int> pause(0, 300);
    int posted = 0;
    for (int round = 0; round < 300; ++round) {
        const int count = burst(random);
        const auto gap = std::chrono::microseconds(pause(random));
        std::thread poster([&] {
            std::this_thread::sleep_for(gap);
            for (int i = 0; i < count; ++i)
                PostMessage(&form, WM_USER, 0, 0);
        });
        posted += count;
        ASSERT_TRUE(Until([&] { return received == posted; }))
            << "round " << round << ": " << received << " of " << posted;
        // count and gap are captured by reference, so the poster is joined before the next round
        // replaces them.
        poster.join();
    }
}

TEST(Messages, AFullQueueRefusesAndAPosterWaitsForRoomUntilTheWindowCatchesUpOrAStop) {
    TForm form;
    int received = 0;
    form.SetMessageHandler(WM_USER, [&](TMessage&) { ++received; });
    // Capacity posts fill the queue, and the next post is refused without waiting.
    for (uint32_t i = 0; i < TMessageQueue::Capacity; ++i)
        ASSERT_TRUE(PostMessage(&form, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(&form, WM_USER, 0, 0)) << "full";
    EXPECT_FALSE(form.Messages()->PosterWaitsForRoom());

    // Nothing is handled while this thread waits for the poster: only the stop can end its wait,
    // and it comes once the poster sleeps in it.
    std::stop_source stop;
    // The wait runs on its own thread. It asks for room for one message, and nothing is handled
    // meanwhile, so only the stop can end it, with false.
    auto stopped = std::async(std::launch::async,
                              [&] { return WaitForMessageRoom(&form, 1, stop.get_token()); });
    // The stop is requested only once the poster is seen waiting, so it lands on a wait in
    // progress rather than before it.
    ASSERT_TRUE(UntilWithoutEvents([&] { return form.Messages()->PosterWaitsForRoom(); }));
    stop.request_stop();
    const bool woken = stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!woken)
        form.HandleWaitingMessages(); // lets the poster go, so that the test can fail
    EXPECT_TRUE(woken) << "a stop ends a wait for room in progress";
    EXPECT_FALSE(stopped.get());
    EXPECT_FALSE(form.Messages()->PosterWaitsForRoom());
    // If the fallback ran, it handled the whole full queue.
    EXPECT_EQ(received, woken ? 0 : int(TMessageQueue::Capacity));

    std::atomic<int> room{-1};
    // This wait's token never stops, so only room can end it.
    std::thread poster(
        [&] { room = WaitForMessageRoom(&form, 2, std::stop_source().get_token()); });
    // Until handles the queued messages, which makes the room the poster asked for, and the wait
    // reports 1.
    EXPECT_TRUE(Until([&] { return room != -1; }));
    poster.join();
    EXPECT_EQ(room, 1) << "the window made room";
    EXPECT_TRUE(Until([&] { return received == int(TMessageQueue::Capacity); }));
    // A null window is refused before any wait.
    EXPECT_FALSE(WaitForMessageRoom(nullptr, 1, stop.get_token()));
}

// The writer's store of a value and look for the parked wake-up against the reader's parking and
// look for a value, both started at the same moment, round after round: exactly one side takes
// the wake-up. On two free cores the two sides then overlap in most rounds; without the fences of
// the hand-over, about half of those rounds lost the wake-up here. A busy machine runs the two
// threads together less often, so short batches of rounds start whenever both are running, until
// enough rounds started on time on both sides, or for a few seconds.
TEST(Messages, TheIdleWakeUpIsTakenByExactlyOneSideWhereverTheyMeet) {
    using Clock = std::chrono::steady_clock;
    // Rounds are 300ns apart. A side is on time when it reaches a round's moment no more than
    // 200ns late.
    constexpr auto Step = std::chrono::nanoseconds(300);
    constexpr auto OnTime = std::chrono::nanoseconds(200);
    constexpr int RoundsPerBatch = 256;
    constexpr int EnoughOnTime = 20'000;
    // Each round has its own ring and wake-up, allocated once and reused by every batch. The
    // reader parks the address of wakeUp.
    struct TRound {
        TSpscRing<uint32_t, 1> Ring;
        TIdleWakeUp<int> WakeUp{nullptr};
        bool WriterTook = false, ReaderTook = false, WriterOnTime = false, ReaderOnTime = false;
    };
    std::vector<std::unique_ptr<TRound>> rounds(RoundsPerBatch);
    for (auto& round : rounds)
        round = std::make_unique<TRound>();
    // A batch starts once the reader has seen the writer ready for it, shortly after.
    std::atomic<int> batchGo{0}, writerReady{0}, batchStarts{0}, batchDone{0};
    // The start time is shared as a raw steady-clock count so that it fits in an atomic.
    std::atomic<Clock::rep> batchStart{0};
    // Spins while the other thread is likely to be running, then lets others run.
    const auto await = [](const std::atomic<int>& batch, int number) {
        for (int spins = 0; batch.load(std::memory_order_acquire) != number;)
            if (++spins > 100)
                std::this_thread::yield();
    };
    // Waits for the round's moment; true when it came no later than OnTime after it.
    const auto startOf = [&](int round) {
        const auto start = Clock::time_point(Clock::duration(batchStart.load())) + Step * round;
        Clock::time_point now;
        while ((now = Clock::now()) < start) {
        }
        return now - start <= OnTime;
    };
    std::atomic<bool> finished{false};
    // Each batch goes the same way. The reader publishes batchGo, the writer answers with
    // writerReady, and the reader stores a start 10µs ahead and publishes batchStarts. Both sides
    // then run the 256 rounds at start + 300ns × i, the last one 76.5µs in, and the writer reports
    // batchDone.
    std::thread writer([&] {
        for (int batch = 1;; ++batch) {
            await(batchGo, batch);
            // finished is set before the last batchGo, so the writer woken for that batch returns
            // at once.
            if (finished)
                return;
            writerReady.store(batch, std::memory_order_release);
            await(batchStarts, batch);
            for (int i = 0; i < RoundsPerBatch; ++i) {
                TRound& round = *rounds[size_t(i)];
                round.WriterOnTime = startOf(i);
                round.Ring.Write(uint32_t(batch));
                // The writer counts as taking the wake-up when TakeAfterWrite returns non-null
                // after its write.
                round.WriterTook = round.WakeUp.TakeAfterWrite() != nullptr;
            }
            batchDone.store(batch, std::memory_order_release);
        }
    });
    int wakeUp = 0;
    int64_t total = 0, onTime = 0, lost = 0, both = 0;
    const auto giveUp = Clock::now() + std::chrono::seconds(3);
    for (int batch = 1;; ++batch) {
        batchGo.store(batch, std::memory_order_release);
        await(writerReady, batch);
        batchStart = (Clock::now() + std::chrono::microseconds(10)).time_since_epoch().count();
        batchStarts.store(batch, std::memory_order_release);
        for (int i = 0; i < RoundsPerBatch; ++i) {
            TRound& round = *rounds[size_t(i)];
            round.ReaderOnTime = startOf(i);
            // The reader parks with the ring's emptiness as the check, and counts as taking the
            // wake-up when Park returns non-null.
            round.ReaderTook =
                round.WakeUp.Park(&wakeUp, [&] { return round.Ring.IsEmpty(); }) != nullptr;
        }
        // The writer's flags are read only after batchDone's release store has been seen with
        // acquire.
        await(batchDone, batch);
        for (auto& round : rounds) {
            ++total;
            onTime += round->WriterOnTime && round->ReaderOnTime;
            // A round is lost when neither side took the wake-up, and is counted in both when each
            // side did.
            lost += !round->WriterTook && !round->ReaderTook;
            both += round->WriterTook && round->ReaderTook;
            uint32_t value = 0;
            // The written value is read back and Take is called on each wake-up before the next
            // batch reuses the round.
            EXPECT_TRUE(round->Ring.Read(value));
            round->WakeUp.Take();
        }
        // The loop stops at 20,000 rounds on time on both sides or after three seconds, so a busy
        // machine may end with fewer.
        if (onTime >= EnoughOnTime || Clock::now() >= giveUp) {
            finished = true;
            batchGo.store(batch + 1, std::memory_order_release);
            break;
        }
    }
    writer.join();
    EXPECT_EQ(lost, 0) << "of " << total << " rounds, " << onTime << " on time on both sides";
    EXPECT_EQ(both, 0);
}

// HandleWaitingMessages delivers everything already queued, in order, within the call; the event
// loop afterwards finds nothing left to deliver.
TEST(Messages, WaitingMessagesCanBeHandledAtOnce) {
    TForm form;
    std::vector<intptr_t> received;
    form.SetMessageHandler(WM_USER, [&](TMessage& message) { received.push_back(message.LParam); });
    std::thread poster([&] {
        for (int i = 0; i < 3000; ++i)
            PostMessage(&form, WM_USER, 0, i);
    });
    poster.join();
    form.HandleWaitingMessages();
    ASSERT_EQ(received.size(), 3000u) << "no event-loop pass needed";
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i], intptr_t(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 3000u) << "nothing twice";
}

class SlowThread : public TThread {
public:
    explicit SlowThread(std::atomic<bool>& ended)
        : ended_(ended) {}
    // Asking for the stop before waiting matters, since Execute ends only on a stop.
    ~SlowThread() override {
        Terminate();
        WaitFor();
    }

protected:
    // Waits for the stop without polling, then takes its time to wind down.
    void Execute() override {
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        // Only the stop token can end this wait. The predicate is always false and nothing
        // notifies the condition variable, so a spurious wake-up just waits again.
        stopped.wait(lock, StopToken(), [] { return false; });
        // The 50ms pause means ended is still false if the destructor returns without waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended_ = true;
    }

private:
    std::atomic<bool>& ended_;
};

TEST(Thread, DestructorRequestsTheStopAndWaitsForTheEnd) {
    std::atomic<bool> ended{false};
    auto thread = TThread::CreateRunning<SlowThread>(ended);
    EXPECT_FALSE(thread->Finished());
    EXPECT_FALSE(thread->Terminated());
    // Resetting runs the destructor, which must not return before Execute has set ended.
    thread.reset();
    EXPECT_TRUE(ended) << "the stop woke the wait, and the destructor waited for the end";
}

class QuickThread : public TThread {
public:
    QuickThread() = default;
    ~QuickThread() override { WaitFor(); }

protected:
    void Execute() override {}
};

// After the end, Finished stays true and the handle stays non-zero while the object lives.
TEST(Thread, FinishedStaysUntilDestroyed) {
    auto thread = TThread::CreateRunning<QuickThread>();
    thread->WaitFor();
    EXPECT_TRUE(thread->Finished());
    EXPECT_NE(thread->Handle(), 0);
}

// For a thread that never started, WaitFor with zero time already succeeds, Finished stays false,
// and destruction must return at once.
TEST(Thread, AThreadObjectThatNeverStartedIsDestroyedAtOnce) {
    auto never = std::make_unique<QuickThread>();
    EXPECT_TRUE(never->WaitFor(std::chrono::milliseconds(0))) << "nothing to wait for";
    EXPECT_FALSE(never->Finished());
    never.reset(); // a hang here is the fault
}

TEST(WinApi, LowestThreadPriorityMakesTheThreadNicer) {
    int priority = 0;
    bool lowered = false;
    std::thread worker([&] {
        // The priority is read back in the same worker thread that lowered it.
        lowered = SetThreadPriority(CurrentThreadHandle(), THREAD_PRIORITY_LOWEST);
        priority = GetThreadPriority(CurrentThreadHandle());
    });
    worker.join();
    EXPECT_TRUE(lowered);
    EXPECT_EQ(priority, THREAD_PRIORITY_LOWEST);
}

// The two threads meet by spinning on a flag: on Windows, starting and joining a thread are system
// calls that may change the calling thread's last error themselves.
TEST(LastError, IsKeptPerThread) {
    std::atomic<int> step{0};
    // The starting value equals the one this thread sets, so the other thread must have seen a
    // different value.
    uint32_t seenOnOtherThread = 995;
    std::thread other([&] {
        while (step != 1)
            std::this_thread::yield();
        seenOnOtherThread = GetLastError();
        SetLastError(2);
        step = 2;
    });
    SetLastError(995);
    step = 1;
    while (step != 2)
        std::this_thread::yield();
    // This thread's value is read before the join, since joining may change it.
    const uint32_t kept = GetLastError();
    other.join();
    EXPECT_NE(seenOnOtherThread, 995u);
    EXPECT_EQ(kept, 995u);
}

// Close runs OnClose once, and with Free the object outlives Close until the deferred deletes run.
TEST(Form, FreeOnCloseDestroysTheWindowAfterTheEventInHand) {
    QPointer<TForm> form = new TForm;
    int closes = 0;
    form->OnClose = [&](TComponent*, TCloseAction& action) {
        ++closes;
        action = TCloseAction::Free;
    };
    form->show();
    form->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(form.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

class FailingForm : public TForm {
public:
    explicit FailingForm(QWidget* owner)
        : TForm(owner) {
        // Throwing from OnCreate lets CreateForm's failure path be seen.
        OnCreate = [](TComponent*) { throw std::runtime_error("creation failed"); };
    }
};

// Notes what its global reference held when its OnCreate ran.
class SeenForm : public TForm {
public:
    explicit SeenForm(QWidget* owner)
        : TForm(owner) {
        // This records the global as CreateForm left it by the time OnCreate runs.
        OnCreate = [this](TComponent*) { referenceAtCreate = reference; };
    }
    // A static, so that CreateForm has a global reference to set, as with the real windows.
    static inline SeenForm* reference = nullptr;
    SeenForm* referenceAtCreate = nullptr;
};

TEST(Application, CreateFormSetsTheReferenceBeforeOnCreateAndClearsItOnFailure) {
    TApplication application;
    TForm* mainWindow = nullptr;
    // The first form created becomes the application's main form.
    application.CreateForm(mainWindow);
    EXPECT_EQ(application.MainForm(), mainWindow);

    FailingForm* failing = nullptr;
    // The exception reaches the caller, and the reference is back to null.
    EXPECT_THROW(application.CreateForm(failing), std::runtime_error);
    EXPECT_EQ(failing, nullptr);

    application.CreateForm(SeenForm::reference);
    EXPECT_EQ(SeenForm::reference->referenceAtCreate, SeenForm::reference);
    // Later forms get the main form as parent.
    EXPECT_EQ(SeenForm::reference->parentWidget(), mainWindow) << "owned by the main window";
    // The static outlives the test, so it is cleared; the form itself goes with the application.
    SeenForm::reference = nullptr;
}

// A positive height is the line height in pixels. The face chosen has a line spacing of at most
// the cell, and one more pixel of size would exceed it, for cells of 13, 16 and 20.
TEST(Form, APositiveFontHeightIsTheHeightOfALine) {
    for (const int cell : {13, 16, 20}) {
        SCOPED_TRACE(cell);
        TForm form;
        form.Font().SetName(QStringLiteral("DejaVu Sans"));
        form.Font().SetHeight(cell);
        const QFont font = form.font();
        EXPECT_LE(QFontMetrics(font).height(), cell);
        QFont larger = font;
        larger.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(larger).height(), cell) << "the largest face that fits the cell";
    }
}

TEST(Form, DrawsTheDesignFaceInTheMessageFontsFreeFaceWhereTheSystemLacksIt) {
    // The test machines have Liberation Sans and DejaVu Sans, and none of the Windows faces.
    const QStringList installed = QFontDatabase::families();
    ASSERT_TRUE(installed.contains(QStringLiteral("Liberation Sans")));
    ASSERT_FALSE(installed.contains(QLatin1String(DesignFace)));
    const struct {
        const char* face;
        const char* drawnIn;
    } cases[] = {
        {DesignFace, "Liberation Sans"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"Tahoma", "Tahoma"}, // any other missing face is left to Qt's own fallback
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        TForm form;
        form.Font().SetName(QString::fromLatin1(c.face));
        EXPECT_EQ(form.Font().Name(), c.face) << "the window's font keeps its face";
        EXPECT_EQ(form.font().family(), c.drawnIn);
        EXPECT_EQ(form.font().pointSize(), 8);
    }
    TForm asLaidOut;
    // A form whose font was never set resolves to Liberation Sans when laid out.
    EXPECT_EQ(QFontInfo(asLaidOut.font()).family(), "Liberation Sans");
}

// The caption keeps \r\n while the shown text has \n. Without a focus control, a lone & is dropped
// and && shows as &. With one, the text keeps the marks for the widget's shortcut handling.
TEST(Label, ShowsLineBreaksAndKeepsItsCaption) {
    TLabel label;
    label.SetCaption("CardNum\r\n1");
    EXPECT_EQ(label.Caption(), "CardNum\r\n1");
    EXPECT_EQ(label.text(), "CardNum\n1");
    label.SetCaption("&Duty && more");
    EXPECT_EQ(label.text(), "Duty & more"); // no focus control: the mark is not shown
    TButton target;
    label.SetFocusControl(&target);
    EXPECT_EQ(label.text(), "&Duty && more");
}

TEST(CheckBox, TooNarrowForItsCaptionItShowsItsBoxAlone) {
    // Each picture is a fresh box grabbed at the given width and 20 pixels high.
    const auto picture = [](const QString& caption, int width) {
        TCheckBox box;
        box.SetCaption(caption);
        box.setGeometry(0, 0, width, 20);
        return box.grab().toImage();
    };
    const int narrow = 23; // the box and a few pixels: no room for a word
    // At 23 pixels the captioned box must look exactly like one without a caption, while at 160
    // the caption must show.
    EXPECT_EQ(picture("Auto Output Pulse", narrow), picture(QString(), narrow));
    EXPECT_NE(picture("Auto Output Pulse", 160), picture(QString(), 160));
}

} // namespace
