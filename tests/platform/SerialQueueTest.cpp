/*
 * Checks SerialQueue, a named worker that runs tasks one at a time: async posts in submission
 * order, sync waits for a result and runs inline when called from the queue's own worker, and
 * asyncAfter holds a task until its delay passes. Async exceptions go to an optional handler while
 * sync ones reach the caller. The destructor runs ready tasks and drops delayed ones, and a task
 * may even destroy its own queue.
 */
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::SerialQueue;

TEST(SerialQueue, RunsTasksOneAtATimeInSubmissionOrder)
{
    SerialQueue queue("order");
    std::vector<int> seen; // touched only on the worker
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // running counts tasks in flight; a nonzero old value means two tasks overlapped.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            seen.push_back(i);
            running.fetch_sub(1);
        });
    }
    // Reading seen through sync keeps every access on the worker, and because sync runs after the
    // 200 tasks ahead of it, the copy is complete.
    const auto result = queue.sync([&] { return seen; });
    ASSERT_EQ(result.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(result[i], i);
    EXPECT_FALSE(queue.sync([&] { return overlapped; }));
}

TEST(SerialQueue, KeepsEachProducersOrderUnderConcurrentSubmission)
{
    SerialQueue queue("producers");
    std::vector<std::vector<int>> perProducer(8);
    std::vector<std::thread> producers;
    for (int p = 0; p < 8; ++p) {
        // Only each producer's own sequence is checked: tasks from different threads may
        // interleave in any order.
        producers.emplace_back([&, p] {
            for (int i = 0; i < 500; ++i)
                queue.async([&, p, i] { perProducer[p].push_back(i); });
        });
    }
    for (auto& t : producers)
        t.join();
    // An empty sync acts as a barrier: once it returns, every task posted before it has run, so
    // perProducer can be read here.
    queue.sync([] {});
    for (const auto& values : perProducer) {
        ASSERT_EQ(values.size(), 500u);
        for (int i = 0; i < 500; ++i)
            EXPECT_EQ(values[i], i);
    }
}

TEST(SerialQueue, SyncRunsOnTheWorkerAndInlineWhenAlreadyThere)
{
    SerialQueue queue("sync");
    EXPECT_FALSE(queue.isCurrent());
    const bool onWorker = queue.sync([&] { return queue.isCurrent(); });
    EXPECT_TRUE(onWorker);
    // A task that syncs onto its own queue must not wait for itself.
    const int nested = queue.sync([&] { return queue.sync([] { return 7; }) + 1; });
    EXPECT_EQ(nested, 8);
}

TEST(SerialQueue, NoExceptionLeavesTheWorker)
{
    std::atomic<int> reported{0};
    // The handler rethrows to inspect the error and counts only std::runtime_error.
    SerialQueue queue("throws", [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "boom");
            ++reported;
        }
    });
    queue.async([] { throw std::runtime_error("boom"); });
    queue.async([] { throw 42; }); // not a std::exception: still caught
    // This sync runs after both throwing tasks, so reported is final when read; it is 1 because
    // only the first throw is a std::runtime_error.
    EXPECT_EQ(queue.sync([] { return 1; }), 1); // the worker is still alive
    EXPECT_EQ(reported.load(), 1);
    // A sync task's exception reaches the waiting caller instead.
    EXPECT_THROW(queue.sync([]() -> int { throw std::logic_error("sync"); }), std::logic_error);
    EXPECT_EQ(queue.sync([] { return 2; }), 2);
}

TEST(SerialQueue, DelayedTasksRunAfterReadyOnesAndInDeadlineOrder)
{
    SerialQueue queue("delayed");
    std::vector<std::string> seen;
    std::promise<void> done;
    queue.asyncAfter(std::chrono::milliseconds(30), [&] {
        seen.push_back("late");
        done.set_value();
    });
    // Posted in the order late, early, now; the ready task runs first and the delayed ones follow
    // their deadlines, 5 ms before 30 ms.
    queue.asyncAfter(std::chrono::milliseconds(5), [&] { seen.push_back("early"); });
    queue.async([&] { seen.push_back("now"); });
    // The 30 ms task runs last, so once it signals, the worker no longer touches seen.
    done.get_future().wait();
    EXPECT_EQ(seen, (std::vector<std::string>{"now", "early", "late"}));
}

TEST(SerialQueue, DestructorRunsDueTasksAndDropsLaterOnes)
{
    std::atomic<int> ran{0};
    std::atomic<bool> delayedRan{false};
    {
        SerialQueue queue("drain");
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++ran; });
        // It is an hour away, so it is still pending when the queue is destroyed at the closing
        // brace.
        queue.asyncAfter(std::chrono::hours(1), [&] { delayedRan = true; });
    }
    EXPECT_EQ(ran.load(), 50);
    EXPECT_FALSE(delayedRan.load());
}

TEST(SerialQueue, CanBeDestroyedFromOneOfItsOwnTasks)
{
    auto queue = std::make_unique<SerialQueue>("self");
    std::promise<void> bothQueued;
    std::promise<void> laterRan;
    SerialQueue* raw = queue.get();
    raw->async([&, queued = bothQueued.get_future().share()] {
        // Waiting here ensures the second task is already queued before the queue is destroyed.
        queued.wait();
        queue.reset(); // the worker must not join itself
    });
    raw->async([&] { laterRan.set_value(); }); // already queued: still runs on the detached worker
    bothQueued.set_value();
    // The second task was queued behind the reset and runs after it, so queue is already null when
    // this wait returns.
    laterRan.get_future().wait();
    EXPECT_EQ(queue, nullptr);
}
