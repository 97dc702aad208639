/*
 * Drives RepeatingTimer through a ManualMainExecutor, whose advance() moves simulated time and
 * runs whatever ticks fall due, and through a QueueMainExecutor with a real worker thread. The
 * tests fix when ticks begin, and check that stop, restart, stopping from inside the callback and
 * destruction leave no stale tick behind. They also check that stopping from another thread blocks
 * until a running tick has returned.
 */
#include "platform/RepeatingTimer.h"

#include "platform/ManualMainExecutor.h"
#include "platform/QueueMainExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using platform::ManualMainExecutor;
using platform::RepeatingTimer;

TEST(RepeatingTimer, TicksOncePerIntervalAfterStart)
{
    auto executor = std::make_shared<ManualMainExecutor>();
    int ticks = 0;
    RepeatingTimer timer(executor, 10ms, [&] { ++ticks; });
    executor->advance(50ms);
    EXPECT_EQ(ticks, 0); // not started
    timer.start();
    timer.start(); // already running: no second schedule
    executor->advance(9ms);
    EXPECT_EQ(ticks, 0);
    // 9 + 86 = 95 ms since start: ticks fall due at 10, 20, … 90 ms, which gives 9, and the second
    // start() added no extra schedule.
    executor->advance(86ms);
    EXPECT_EQ(ticks, 9);
    EXPECT_TRUE(timer.isRunning());
}

TEST(RepeatingTimer, NoTickAfterStopEvenWhenRestartedBeforeTheStaleTickWasDue)
{
    auto executor = std::make_shared<ManualMainExecutor>();
    int ticks = 0;
    RepeatingTimer timer(executor, 10ms, [&] { ++ticks; });
    timer.start();
    // Ticks at 10 and 20 ms; the third is still 5 ms away when stop() is called.
    executor->advance(25ms);
    EXPECT_EQ(ticks, 2);
    timer.stop();
    executor->advance(100ms);
    EXPECT_EQ(ticks, 2);

    timer.start();
    executor->advance(5ms);
    timer.stop();
    timer.start(); // the tick planned by the first start must not fire as well
    // In test time the second start() is at 130 ms and plans a tick for 140 ms, inside this
    // advance; the first start()'s tick would have been due at 135 ms, so a count of 4 would mean
    // it survived.
    executor->advance(10ms);
    EXPECT_EQ(ticks, 3);
}

TEST(RepeatingTimer, StopFromInsideATickIsItsLastTick)
{
    auto executor = std::make_shared<ManualMainExecutor>();
    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer;
    timer = std::make_unique<RepeatingTimer>(executor, 10ms, [&] {
        if (++ticks == 3)
            timer->stop();
    });
    timer->start();
    // Left running, 100 ms would give 10 ticks, so the count staying at 3 shows no tick ran after
    // the stop made inside the callback.
    executor->advance(100ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer->isRunning());
}

TEST(RepeatingTimer, DestroyingTheTimerCancelsItsPendingTick)
{
    auto executor = std::make_shared<ManualMainExecutor>();
    int ticks = 0;
    {
        RepeatingTimer timer(executor, 10ms, [&] { ++ticks; });
        timer.start();
    }
    // The timer is gone before any time passes, so its pending 10 ms tick must be cancelled rather
    // than call into a destroyed timer.
    executor->advance(100ms);
    EXPECT_EQ(ticks, 0);
}

TEST(RepeatingTimer, StopFromAnotherThreadWaitsForATickInProgress)
{
    auto executor = std::make_shared<platform::QueueMainExecutor>("timer-main");
    std::atomic<int> ticks{0};
    std::atomic<bool> inTick{false};
    std::promise<void> firstTick;
    std::atomic<bool> signalled{false};
    RepeatingTimer timer(executor, 1ms, [&] {
        inTick = true;
        // exchange lets only the first tick set the promise, since setting a std::promise twice
        // throws.
        if (!signalled.exchange(true))
            firstTick.set_value();
        std::this_thread::yield();
        ++ticks;
        inTick = false;
    });
    timer.start();
    firstTick.get_future().wait();
    // With a 1 ms interval the worker is likely mid-tick here; stop() must return only once that
    // tick has finished, which inTick checks.
    timer.stop();
    EXPECT_FALSE(inTick.load());
    const int atStop = ticks.load();
    // sync runs after every task posted before it, so a tick already queued at stop time would
    // show up in the count.
    executor->queue().sync([] {}); // let anything already posted run
    EXPECT_EQ(ticks.load(), atStop);
}
