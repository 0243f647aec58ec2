#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>
#include <thread>

#include "RunLoopWaits.h"
#include "platform/foundation/Timer.h"

using namespace platform;

namespace {

struct Target {
    int ticks = 0;
    std::shared_ptr<Timer> stopAfterThree;
    void tick() {
        ++ticks;
        if (ticks == 3 && stopAfterThree) stopAfterThree->invalidate();
    }
};

// When each tick of a repeating timer ran, in ms after it was scheduled.
struct TickTimes {
    explicit TickTimes(double seconds)
        : start(g_get_monotonic_time()), timer(Timer::scheduledTimerWithTimeInterval(seconds, true, [this](Timer&) {
              at.push_back((g_get_monotonic_time() - start) / 1000.0);
          })) {}
    ~TickTimes() { timer->invalidate(); }
    const gint64 start;
    std::vector<double> at;
    std::shared_ptr<Timer> timer;
};

double mean(const std::vector<double>& values, size_t from, size_t to) {
    return std::accumulate(values.begin() + from, values.begin() + to, 0.0) / static_cast<double>(to - from);
}

}  // namespace

TEST(Timer, RepeatingTimerKeepsItsTargetAliveUntilInvalidated) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    void* info = &watch;
    std::weak_ptr<Timer> timer = Timer::scheduledTimerWithTimeInterval(0.01, target, &Target::tick, info, true);
    Target* raw = target.get();
    target.reset();
    ASSERT_FALSE(watch.expired()) << "the scheduled timer must hold its target";
    ASSERT_FALSE(timer.expired()) << "the run loop must hold a repeating timer nobody keeps";
    EXPECT_EQ(timer.lock()->userInfo(), info);

    EXPECT_TRUE(RunLoop::runUntil([&] { return raw->ticks >= 3; }, 30.0));
    EXPECT_FALSE(watch.expired());
    timer.lock()->invalidate();
    EXPECT_TRUE(watch.expired()) << "invalidate releases the target";
    EXPECT_TRUE(timer.expired());
}

TEST(Timer, OneShotTimerFiresOnceThenLetsGo) {
    struct Counting {
        std::shared_ptr<int> count;
        void tick() { ++*count; }
    };
    auto count = std::make_shared<int>(0);
    auto target = std::make_shared<Counting>(Counting{count});
    std::weak_ptr<Counting> watch = target;
    auto timer = Timer::scheduledTimerWithTimeInterval(0.01, std::move(target), &Counting::tick, nullptr, false);
    EXPECT_TRUE(RunLoop::runUntil([&] { return watch.expired(); }, 30.0));
    RunLoop::runFor(0.1);
    EXPECT_EQ(*count, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, InvalidateFromItsOwnCallbackStopsIt) {
    auto target = std::make_shared<Target>();
    target->stopAfterThree = Timer::scheduledTimerWithTimeInterval(0.005, target, &Target::tick, nullptr, true);
    EXPECT_TRUE(RunLoop::runUntil([&] { return target->ticks >= 3; }, 30.0));
    RunLoop::runFor(0.1);
    EXPECT_EQ(target->ticks, 3);
    EXPECT_FALSE(target->stopAfterThree->isValid());
    EXPECT_EQ(target.use_count(), 1) << "the invalidated timer still holds its target";
}

TEST(Timer, FiresOnTheSchedulingThreadsOwnContext) {
    std::thread::id firedOn;
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        int fired = 0;
        auto timer = Timer::scheduledTimerWithTimeInterval(0.01, false, [&](Timer&) {
            firedOn = std::this_thread::get_id();
            ++fired;
        });
        EXPECT_TRUE(RunLoop::runUntil([&] { return fired == 1; }, 30.0));
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    });
    // The default context, served here, must not run the worker's timer.
    RunLoop::runFor(0.05);
    t.join();
    EXPECT_EQ(firedOn, worker);
}

// Tick n comes at start + n intervals however late the ticks before it ran: a busy loop makes
// each tick late, but the lateness must not add up from tick to tick.
TEST(Timer, RepeatingTimerKeepsItsScheduleOnABusyLoop) {
    // The loop is busy 60 ms at a time, as while a page is laid out and drawn.
    const guint busy = g_idle_add(
        +[](gpointer) -> gboolean {
            g_usleep(60000);
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    TickTimes ticks(0.2);
    RunLoop::runUntil([&] { return ticks.at.size() >= 10; }, 10.0);
    g_source_remove(busy);
    ASSERT_GE(ticks.at.size(), 10u);
    std::vector<double> late;
    for (size_t n = 0; n < 10; ++n) late.push_back(ticks.at[n] - 200.0 * static_cast<double>(n + 1));
    const double average = mean(late, 0, 10);
    EXPECT_GT(average, -20.0);
    EXPECT_LT(average, 100.0) << "tick 5 came at " << ticks.at[4] << " ms";
    EXPECT_LT(mean(late, 7, 10) - mean(late, 0, 3), 80.0)
        << "the ticks drift: ticks 1-3 late by " << mean(late, 0, 3) << " ms, ticks 8-10 by " << mean(late, 7, 10);
}

// A tick that falls due while the loop is blocked comes once, late; the ones it missed besides
// are dropped, not fired in a burst, and the next ones come on the old schedule again.
TEST(Timer, RepeatingTimerDropsTheTicksAStallMissed) {
    TickTimes ticks(0.2);
    // Blocks the loop for 3.5 intervals from just after tick 2, so that it ends between slots.
    struct Stall {
        gint64 start;
        double end;
    } stall{ticks.start, 0};
    g_timeout_add(
        410,
        +[](gpointer data) -> gboolean {
            auto* stall = static_cast<Stall*>(data);
            g_usleep(700000);
            stall->end = (g_get_monotonic_time() - stall->start) / 1000.0;
            return G_SOURCE_REMOVE;
        },
        &stall);
    RunLoop::runFor(2.1);
    ASSERT_GT(stall.end, 0.0);
    // Slots 1 and 2, the late tick of slot 3, slots 6 to 10.
    EXPECT_LE(ticks.at.size(), 8u) << "missed ticks were made up";
    const auto late = std::find_if(ticks.at.begin(), ticks.at.end(), [&](double at) { return at >= stall.end; });
    ASSERT_GE(std::distance(late, ticks.at.end()), 3) << "too few ticks after the stall";
    EXPECT_LE(std::count_if(late, ticks.at.end(), [&](double at) { return at < stall.end + 150.0; }), 2)
        << "ticks in a burst after the stall";
    std::vector<double> offSlot;
    for (auto it = late + 1; it != ticks.at.end(); ++it) offSlot.push_back(std::fabs(std::remainder(*it, 200.0)));
    EXPECT_LT(mean(offSlot, 0, offSlot.size()), 40.0) << "after the stall the ticks left their schedule";
}

// A synchronous wait that pumps the loop must not run timer ticks or deferred callbacks in the
// middle of its caller: they come, in order, once the outermost wait has returned.
TEST(NestedWait, TicksAndDeferredWorkWaitUntilTheCallerIsDone) {
    std::vector<std::string> order;
    auto timer = Timer::scheduledTimerWithTimeInterval(0.01, true, [&](Timer&) { order.push_back("tick"); });
    {
        order.push_back("caller starts");
        RunLoop::NestedWait outer;
        {
            RunLoop::NestedWait inner;
            RunLoop::runFor(0.1);  // several ticks fall due here
            RunLoop::performOutsideNestedWaits([&] { order.push_back("deferred"); });
        }
        EXPECT_TRUE(RunLoop::insideNestedWait());
        order.push_back("caller ends");
    }
    EXPECT_FALSE(RunLoop::insideNestedWait());
    ASSERT_EQ(order.size(), 2u) << "nothing may run inside the wait";
    RunLoop::runUntil([&] { return order.size() >= 4; }, 5);
    timer->invalidate();
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[1], "caller ends");
    EXPECT_EQ(order[2], "tick");
    // The ticks that fell due make one; the deferred work keeps its place behind it.
    EXPECT_EQ(order[3], "deferred");

    bool ranAtOnce = false;
    RunLoop::performOutsideNestedWaits([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "outside any wait the work runs at once";
}
