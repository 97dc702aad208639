/*
 * Checks the Qt-backed main executor on a live event loop. Posted tasks must run later, in posting
 * order, and a delayed task after the immediate ones. Tasks posted from another thread must run on
 * the main thread. A UI coroutine must resume through the executor after a pause. spinUntil pumps
 * the real loop because timers and cross-thread posts arrive only through it.
 */
#include "SpinUntil.h"
#include "app/QtMainExecutor.h"
#include "screens/UiTask.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using testing_support::spinUntil;

TEST(QtMainExecutorTest, RunsPostedTasksLaterInOrderAndDelayedOnesAfterThem)
{
    app::QtMainExecutor executor;
    std::vector<std::string> ran;
    // The 5 ms task is posted first yet expected last, so its place comes from the delay, not from
    // posting order.
    executor.postAfter(5ms, [&] { ran.push_back("delayed"); });
    executor.post([&] { ran.push_back("first"); });
    executor.post([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty()) << "a posted task never runs inside post()";
    EXPECT_TRUE(executor.isMainThread());
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "delayed"}));
}

TEST(QtMainExecutorTest, TasksFromAnotherThreadRunOnTheMainThread)
{
    app::QtMainExecutor executor;
    std::atomic<int> onMain{0};
    std::atomic<bool> workerSawMain{true};
    std::thread worker([&] {
        workerSawMain = executor.isMainThread();
        // Each task adds 1 when run on the main thread and 100 elsewhere. A total of exactly 2
        // means both tasks ran, both on the main thread.
        executor.post([&] { onMain += executor.isMainThread() ? 1 : 100; });
        executor.postAfter(1ms, [&] { onMain += executor.isMainThread() ? 1 : 100; });
    });
    worker.join();
    EXPECT_FALSE(workerSawMain);
    ASSERT_TRUE(spinUntil([&] { return onMain.load() >= 2; }));
    EXPECT_EQ(onMain.load(), 2);
}

// Records step 1, suspends for 2 ms on the context's scheduler, then records step 2 when resumed.
screens::UiTask pacedSteps(screens::UiTaskContext, std::shared_ptr<std::vector<int>> steps)
{
    steps->push_back(1);
    co_await screens::pause(2ms);
    steps->push_back(2);
}

TEST(QtMainExecutorTest, DrivesUiTasksOnTheEventLoop)
{
    auto scheduler = std::make_shared<app::QtMainExecutor>();
    auto steps = std::make_shared<std::vector<int>>();
    pacedSteps({.scheduler = scheduler, .name = "pacedSteps"}, steps);
    // Nothing ran during the call, so even the part before the first co_await waits for the event
    // loop.
    EXPECT_TRUE(steps->empty());
    ASSERT_TRUE(spinUntil([&] { return steps->size() == 2; }));
}

} // namespace
