/*
 * Tests beaconLog. It writes lines only while the process-wide debug flag is on, and it always
 * prepends "[Beacon] ", even to an empty message or one already carrying the prefix. The flag may
 * be toggled from many threads, and BeaconLogCapture restores it afterwards.
 */
#include "beacon/BeaconLog.h"

#include "BeaconLogCapture.h"

#include <gtest/gtest.h>

#include <thread>

TEST(BeaconLog, WritesPrefixedLinesOnlyWhileTheDebugFlagIsOn)
{
    BeaconLogCapture log(false);
    beacon::beaconLog("hidden");
    EXPECT_TRUE(log.lines().empty());

    beacon::setDebugEnabled(true);
    beacon::beaconLog("Queue is full, dropping oldest event");
    beacon::beaconLog("[Beacon] Events sent successfully.");
    beacon::beaconLog("");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
        "[Beacon] Queue is full, dropping oldest event",
        "[Beacon] Events sent successfully.",
        "[Beacon] ",
    }));
}

TEST(BeaconLog, TheFlagIsSharedByAllThreads)
{
    BeaconLogCapture log(false);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([i] {
            for (int n = 0; n < 100; ++n) {
                // Threads flip the flag while logging. Every line that does get through must be
                // whole and unmixed.
                beacon::setDebugEnabled((n + i) % 2 == 0);
                beacon::beaconLog("racing");
            }
        });
    for (auto& t : threads)
        t.join();
    for (const auto& line : log.lines())
        EXPECT_EQ(line, "[Beacon] racing");
}
