/*
 * Checks ManualClock. Absolute time is wall time less a fixed 978307200 seconds, and steady time
 * starts at zero. Advancing moves both clocks, and advanceOnEachRead moves them after every read.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, AbsoluteTimeCountsFromTheReferenceDate)
{
    platform::ManualClock clock(platform::Clock::WallTime{std::chrono::seconds(978307200 + 90)});
    EXPECT_DOUBLE_EQ(clock.absoluteTime(), 90.0);
    clock.advance(std::chrono::milliseconds(1500));
    EXPECT_DOUBLE_EQ(clock.absoluteTime(), 91.5);
    EXPECT_EQ(clock.steadyNow().time_since_epoch(), std::chrono::milliseconds(1500));
}

TEST(Clock, ManualClockCanMoveOnEachRead)
{
    platform::ManualClock clock(platform::Clock::WallTime{std::chrono::seconds(978307200)});
    // Each read returns the current time and then moves on 2 ms, so the reads give 0, then 0.002,
    // then a steady 4 ms.
    clock.advanceOnEachRead(std::chrono::milliseconds(2));
    EXPECT_DOUBLE_EQ(clock.absoluteTime(), 0.0);
    EXPECT_NEAR(clock.absoluteTime(), 0.002, 1e-6);
    EXPECT_EQ(clock.steadyNow().time_since_epoch(), std::chrono::milliseconds(4));
}
