/*
 * Tests two reachability sources that report ReachabilityFlags: the Linux one reads interface
 * state once or watches it at an interval, and the fake one has its flags, deliveries and failures
 * scripted. start() returns 0 on success or an error code, and stop() ends delivery.
 */
#include "platform/FakeReachabilitySource.h"
#include "platform/LinuxReachabilitySource.h"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;
using platform::ReachabilityFlags;
namespace Flag = platform::ReachabilityFlag;

TEST(LinuxReachabilitySource, ReadsTheInterfaceState)
{
    platform::LinuxReachabilitySource source;
    const auto reading = source.readFlags();
    ASSERT_TRUE(reading.flags);
    EXPECT_EQ(reading.errorCode, 0);
    // Only the reachable bit is ever claimed on this platform.
    EXPECT_EQ(*reading.flags & ~Flag::reachable, 0u);
}

TEST(LinuxReachabilitySource, DeliversTheFirstReadingAndStopsFromInsideItsCallback)
{
    // A 20 ms interval; the callback stops the source from inside itself, and the promise carries
    // the flags back to the test thread.
    platform::LinuxReachabilitySource source(20ms);
    std::promise<ReachabilityFlags> delivered;
    ASSERT_EQ(source.start([&](ReachabilityFlags flags) {
        source.stop();
        delivered.set_value(flags);
    }),
        0);
    auto future = delivered.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    // The delivered flags are compared with a fresh read taken afterwards.
    EXPECT_EQ(future.get(), *source.readFlags().flags);
}

TEST(LinuxReachabilitySource, StopEndsTheWatchPromptlyAndCanRestart)
{
    // A 10 s interval, so stop() must end the watch without waiting out an interval; three rounds
    // show start() works again after stop().
    platform::LinuxReachabilitySource source(10s);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(source.start([](ReachabilityFlags) {}), 0);
        const auto started = std::chrono::steady_clock::now();
        source.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    }
}

TEST(FakeReachabilitySource, DeliversOnlyWhileStarted)
{
    platform::FakeReachabilitySource source(0);
    std::vector<ReachabilityFlags> seen;
    source.setFlags(Flag::reachable);
    ASSERT_EQ(source.start([&](ReachabilityFlags flags) { seen.push_back(flags); }), 0);
    source.setFlags(Flag::reachable | Flag::connectionRequired);
    // Setting flags while started delivers them, and deliver() repeats them; setting flags before
    // start() or after stop() delivers nothing.
    source.deliver();
    source.stop();
    source.setFlags(0);
    EXPECT_EQ(seen, (std::vector<ReachabilityFlags>{Flag::reachable | Flag::connectionRequired,
                         Flag::reachable | Flag::connectionRequired}));
    EXPECT_FALSE(source.isStarted());
}

TEST(FakeReachabilitySource, ScriptedFailures)
{
    platform::FakeReachabilitySource source(Flag::reachable);
    // The next two reads fail with code 7 and no flags, and the third succeeds.
    source.failReads(2, 7);
    EXPECT_EQ(source.readFlags().errorCode, 7);
    EXPECT_FALSE(source.readFlags().flags);
    EXPECT_EQ(source.readFlags().flags, Flag::reachable);
    source.failStart(3);
    EXPECT_EQ(source.start([](ReachabilityFlags) {}), 3);
    EXPECT_FALSE(source.isStarted());
    // Failed reads and failed starts are counted too.
    EXPECT_EQ(source.readCount(), 3);
    EXPECT_EQ(source.startCount(), 1);
}
