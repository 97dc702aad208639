/*
 * Tests HostTimeZone, which answers id() from a zone it detected once. It detects again only when
 * a cheap host fingerprint has changed, and checks that fingerprint at most once a second of its
 * clock. FakeHost wires a ManualClock and two counting lambdas into the options, so a test moves
 * time by hand and counts each call. The last test uses the real host through the TZ variable.
 */
#include "platform/HostTimeZone.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using platform::HostTimeZone;

namespace {

// A host whose zone the test sets, counting how often it is looked at.
struct FakeHost {
    // Shared with the HostTimeZone made below, so advancing it here moves the time that object
    // sees.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::string zone = "Europe/Berlin";
    std::string fingerprint = "TZ=Europe/Berlin";
    int fingerprints = 0;
    int detections = 0;

    // The lambdas capture this and read zone and fingerprint when called, so the FakeHost must
    // outlive the result and move() shows up at the next check.
    HostTimeZone make()
    {
        return HostTimeZone({
            .clock = clock,
            .fingerprint = [this] { ++fingerprints; return fingerprint; },
            .detect = [this] { ++detections; return zone; },
        });
    }
    // Changes the fingerprint as well as the zone, since a new zone is only detected after a
    // changed fingerprint is seen.
    void move(std::string to)
    {
        zone = to;
        fingerprint = "TZ=" + to;
    }
};

} // namespace

TEST(HostTimeZone, AsksTheHostOnceAndChecksForChangesAtMostOnceASecond)
{
    FakeHost host;
    const auto timeZone = host.make();
    EXPECT_EQ(timeZone.id(), "Europe/Berlin");
    for (int i = 0; i < 100; ++i) {
        host.clock->advance(10ms);
        EXPECT_EQ(timeZone.id(), "Europe/Berlin");
    }
    EXPECT_EQ(host.detections, 1);
    // 100 steps of 10 ms reach exactly one second, so the loop makes one fingerprint check after
    // the first read.
    EXPECT_EQ(host.fingerprints, 2) << "the first read, then one check after a second had passed";

    host.clock->advance(1s);
    EXPECT_EQ(timeZone.id(), "Europe/Berlin");
    EXPECT_EQ(host.detections, 1) << "an unchanged host is not asked again";
}

TEST(HostTimeZone, FollowsAChangedZoneWithinASecond)
{
    FakeHost host;
    const auto timeZone = host.make();
    EXPECT_EQ(timeZone.id(), "Europe/Berlin");
    host.move("Asia/Tokyo");
    host.clock->advance(400ms);
    // 400 ms after the first read is under a second, so the fingerprint has not been read again.
    EXPECT_EQ(timeZone.id(), "Europe/Berlin") << "not yet checked again";
    host.clock->advance(600ms);
    // At 1000 ms the check sees the new fingerprint, and the zone is detected a second time.
    EXPECT_EQ(timeZone.id(), "Asia/Tokyo");
    EXPECT_EQ(host.detections, 2);
}

TEST(HostTimeZone, TheFingerprintFollowsTheTzVariable)
{
    ScopedEnvironment environment;
    environment.set("TZ", "Europe/Berlin");
    const auto berlin = platform::hostTimeZoneFingerprint();
    environment.set("TZ", "Asia/Tokyo");
    const auto tokyo = platform::hostTimeZoneFingerprint();
    // nullopt unsets TZ, which must give a third fingerprint that stays the same across calls.
    environment.set("TZ", std::nullopt);
    const auto unset = platform::hostTimeZoneFingerprint();
    EXPECT_NE(berlin, tokyo);
    EXPECT_NE(tokyo, unset);
    EXPECT_EQ(platform::hostTimeZoneFingerprint(), unset);

    environment.set("TZ", "Asia/Tokyo");
    // A default-constructed HostTimeZone asks the real host, so it reports the zone TZ names.
    EXPECT_EQ(HostTimeZone().id(), "Asia/Tokyo");
}
