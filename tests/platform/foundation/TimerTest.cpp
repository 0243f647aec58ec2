#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <memory>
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
