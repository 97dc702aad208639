/*
 * Tests ManualMainExecutor, a task queue that runs nothing until drain(), advance() or runAll() is
 * called, so a test decides when posted work happens. Immediate tasks run in posting order,
 * including ones posted during a drain. Delayed tasks fall due as advance() moves a shared
 * ManualClock, and runAll() moves time to each next due task. Posts from other threads are queued
 * and run on the thread that drains them.
 */
#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::ManualMainExecutor;

TEST(ManualMainExecutor, RunsNothingUntilDrainedAndThenInPostingOrder)
{
    ManualMainExecutor executor;
    std::vector<int> seen;
    executor.post([&] {
        seen.push_back(1);
        executor.post([&] { seen.push_back(3); }); // posted while draining: runs in the same drain
    });
    executor.post([&] { seen.push_back(2); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(executor.pendingCount(), 2u);
    // The count includes the task posted from inside the first one.
    EXPECT_EQ(executor.drain(), 3u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(ManualMainExecutor, DelayedTasksFallDueWithVirtualTimeInTimeOrder)
{
    auto clock = std::make_shared<platform::ManualClock>();
    const auto start = clock->now();
    ManualMainExecutor executor(clock);
    std::vector<std::pair<std::string, std::chrono::milliseconds>> seen;
    // name is copied into each closure because record's parameter ends with its call, while the
    // returned task runs later.
    auto record = [&](std::string name) {
        return [&, name] { seen.emplace_back(name, executor.now()); };
    };
    executor.postAfter(300ms, record("c"));
    executor.postAfter(100ms, record("a"));
    executor.postAfter(100ms, record("b"));
    // No time has passed, so nothing delayed is due.
    EXPECT_EQ(executor.drain(), 0u);
    // 150 ms passes both 100 ms tasks, which run in posting order. 149 ms more reaches 299 ms, one
    // short of c, and the last 1 ms runs it.
    EXPECT_EQ(executor.advance(150ms), 2u);
    EXPECT_EQ(executor.advance(149ms), 0u);
    EXPECT_EQ(executor.advance(1ms), 1u);
    using Seen = std::vector<std::pair<std::string, std::chrono::milliseconds>>;
    EXPECT_EQ(seen, (Seen{{"a", 100ms}, {"b", 100ms}, {"c", 300ms}}));
    // advance() moves the shared clock itself: 150 + 149 + 1 = 300 ms.
    EXPECT_EQ(clock->now() - start, 300ms);
}

TEST(ManualMainExecutor, RunAllMovesTimeToEachTaskUntilNothingIsLeft)
{
    auto clock = std::make_shared<platform::ManualClock>();
    const auto start = clock->now();
    ManualMainExecutor executor(clock);
    std::vector<std::chrono::milliseconds> seen;
    // runAll moves to 500 ms and runs this task, then runs the immediate task it posts at 500 ms,
    // then moves 200 ms further to the delayed one, 700 ms.
    executor.postAfter(500ms, [&] {
        seen.push_back(executor.now());
        executor.postAfter(200ms, [&] { seen.push_back(executor.now()); });
        executor.post([&] { seen.push_back(executor.now()); });
    });
    EXPECT_EQ(executor.runAll(), 3u);
    EXPECT_EQ(seen, (std::vector<std::chrono::milliseconds>{500ms, 500ms, 700ms}));
    EXPECT_TRUE(executor.idle());
    EXPECT_EQ(clock->now() - start, 700ms);
}

TEST(ManualMainExecutor, DrainStopsAtItsLimit)
{
    ManualMainExecutor executor;
    // A task that reposts itself forever; each limited call runs 10 and leaves the next repost
    // pending.
    std::function<void()> again = [&] { executor.post(again); };
    executor.post(again);
    EXPECT_EQ(executor.drain(10), 10u);
    EXPECT_EQ(executor.pendingCount(), 1u);
    EXPECT_EQ(executor.runAll(10), 10u);
    EXPECT_EQ(executor.pendingCount(), 1u);
}

TEST(ManualMainExecutor, AcceptsPostsFromOtherThreads)
{
    ManualMainExecutor executor;
    EXPECT_TRUE(executor.isMainThread());
    std::vector<std::thread> threads;
    std::atomic<int> ran{0};
    // Written only inside tasks, and all of them run during drain() on this thread, so a plain
    // bool serves.
    bool allOnMain = true;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            EXPECT_FALSE(executor.isMainThread());
            for (int i = 0; i < 100; ++i)
                executor.post([&] {
                    allOnMain = allOnMain && executor.isMainThread();
                    ++ran;
                });
        });
    // Joining first means all 400 posts are queued before the single drain.
    for (auto& t : threads)
        t.join();
    executor.drain();
    EXPECT_EQ(ran.load(), 400);
    EXPECT_TRUE(allOnMain);
}
