#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "RunLoopWaits.h"

using namespace platform;

TEST(MainQueue, SyncFromFourThreadsRunsEveryCallOnTheMainThread) {
    MainQueue::adoptCurrentThreadAsMain();
    constexpr int threads = 4;
    constexpr int callsPerThread = 1000;
    std::atomic<int> ran{0};
    std::atomic<int> offMain{0};
    std::atomic<int> returnedEarly{0};
    std::atomic<int> finishedThreads{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < callsPerThread; ++i) {
                bool done = false;
                MainQueue::sync([&] {
                    if (!MainQueue::isMainThread()) ++offMain;
                    ++ran;
                    done = true;
                });
                // sync returns only after fn ran.
                if (!done) ++returnedEarly;
            }
            ++finishedThreads;
        });
    }
    const bool allDone = RunLoop::runUntil([&] { return finishedThreads == threads; }, 120.0);
    if (!allDone) {
        // Keep serving so that the workers can end before the test fails.
        RunLoop::runUntil([&] { return finishedThreads == threads; }, 600.0);
    }
    for (auto& w : workers) w.join();
    EXPECT_TRUE(allDone) << "sync calls did not complete: deadlock or starvation";
    EXPECT_EQ(ran, threads * callsPerThread);
    EXPECT_EQ(offMain, 0);
    EXPECT_EQ(returnedEarly, 0);
}

TEST(MainQueue, SyncOnTheMainThreadRunsInline) {
    MainQueue::adoptCurrentThreadAsMain();
    bool ran = false;
    MainQueue::sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainQueue, SyncWaitsWhileTheMainThreadIsNotIteratingYet) {
    // g_main_context_invoke would run fn on the calling thread here; sync must not.
    MainQueue::adoptCurrentThreadAsMain();
    std::atomic<bool> returned{false};
    bool ranOnMain = false;
    std::thread worker([&] {
        MainQueue::sync([&] { ranOnMain = MainQueue::isMainThread(); });
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned);
    EXPECT_TRUE(RunLoop::runUntil([&] { return returned.load(); }, 60.0));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(MainQueue, OtherThreadsAreNotMain) {
    MainQueue::adoptCurrentThreadAsMain();
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = MainQueue::isMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(MainQueue::isMainThread());
}

// A hand-over that falls into a nested wait (a script's result, say) must not run in the middle
// of the waiting caller: it runs once the wait has returned, and the sender waits until then.
TEST(MainQueue, SyncDuringANestedWaitRunsAfterIt) {
    MainQueue::adoptCurrentThreadAsMain();
    std::vector<std::string> order;
    std::atomic<bool> sending{false};
    std::atomic<bool> returned{false};
    std::thread worker;
    {
        RunLoop::NestedWait wait;
        worker = std::thread([&] {
            sending = true;
            MainQueue::sync([&] { order.push_back("handed over"); });
            returned = true;
        });
        RunLoop::runUntil([&] { return sending.load(); }, 60.0);
        RunLoop::runFor(0.3);  // the hand-over falls due in here
        order.push_back("wait ends");
        EXPECT_FALSE(returned);
    }
    EXPECT_TRUE(RunLoop::runUntil([&] { return returned.load(); }, 60.0));
    worker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"wait ends", "handed over"}));
}
