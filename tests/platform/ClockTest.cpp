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
