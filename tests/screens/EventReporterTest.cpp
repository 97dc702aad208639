/*
 * Tests that EventReporter stamps each captured event with an app version and build read from a
 * bundle's info dictionary, overriding any same-named keys the caller passes. A recording sink
 * collects the events. A factory given to the reporter supplies the bundle in the first two tests,
 * while the last test relies on the process-wide main bundle, which it sets and then clears. A
 * missing or non-string entry becomes "unknown".
 */
#include "ScreenTestEnvironment.h"
#include "platform/Bundle.h"
#include "screens/EventReporter.h"

#include <gtest/gtest.h>

#include <memory>

using nlohmann::json;
using testing_support::RecordingAnalyticsSink;

namespace {

// Path and identifier are fixed, so only the info dictionary differs between cases.
std::shared_ptr<const platform::Bundle> bundleWith(json info)
{
    return std::make_shared<const platform::Bundle>("/opt/murmurex", "app.murmurex", std::move(info));
}

TEST(EventReporterTest, StampsVersionAndBuildOverTheCallersOwn)
{
    const struct {
        const char* name;
        json info;
        json properties;
        json expected;
    } cases[] = {
        {"no properties", {{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "42"}}, json::object(),
         {{"app_version", "1.4.0"}, {"app_build", "42"}}},
        {"caller's own keys lose",
         {{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "42"}},
         {{"app_version", "9.9"}, {"app_build", 7}, {"granted", true}, {"count", 3}},
         {{"app_version", "1.4.0"}, {"app_build", "42"}, {"granted", true}, {"count", 3}}},
        {"no version entry", {{"CFBundleVersion", "42"}}, json::object(),
         {{"app_version", "unknown"}, {"app_build", "42"}}},
        {"entries that are not text", {{"CFBundleShortVersionString", 1.4}, {"CFBundleVersion", json::array()}},
         json::object(), {{"app_version", "unknown"}, {"app_build", "unknown"}}},
        {"empty dictionary", json::object(), json::object(), {{"app_version", "unknown"}, {"app_build", "unknown"}}},
        {"no dictionary", json(), json::object(), {{"app_version", "unknown"}, {"app_build", "unknown"}}},
        {"properties that are not an object", {{"CFBundleShortVersionString", "1"}, {"CFBundleVersion", "2"}},
         json("oops"), {{"app_version", "1"}, {"app_build", "2"}}},
    };
    // Example: the "entries that are not text" case has version 1.4 as a number, which yields
    // "unknown" rather than "1.4"; properties that are not an object are dropped, leaving only the
    // two stamped keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<RecordingAnalyticsSink>();
        // The factory copies the case's dictionary and builds a new bundle each time it is called.
        screens::EventReporter reporter(sink, [info = c.info] { return bundleWith(info); });
        reporter.captureEvent("app_launched", c.properties);
        ASSERT_EQ(sink->events.size(), 1u);
        EXPECT_EQ(sink->events[0].name, "app_launched");
        EXPECT_EQ(sink->events[0].properties, c.expected);
    }
}

TEST(EventReporterTest, ReadsTheBundleAnewOnEveryCall)
{
    auto sink = std::make_shared<RecordingAnalyticsSink>();
    int reads = 0;
    // The version is the running call count, so the two events differ only if each capture calls
    // the factory again.
    screens::EventReporter reporter(sink, [&reads] {
        ++reads;
        return bundleWith({{"CFBundleShortVersionString", std::to_string(reads)}, {"CFBundleVersion", "b"}});
    });
    reporter.captureEvent("chats_load_started");
    reporter.captureEvent("chats_loaded", {{"chat_count", 20}});
    ASSERT_EQ(sink->events.size(), 2u);
    EXPECT_NE(sink->events[0].properties["app_version"], sink->events[1].properties["app_version"]);
}

TEST(EventReporterTest, TheProcessWideHelperUsesTheMainBundle)
{
    platform::setMainBundle(bundleWith({{"CFBundleShortVersionString", "3.0"}, {"CFBundleVersion", "300"}}));
    screens::EventReporter reporter(std::make_shared<RecordingAnalyticsSink>());
    EXPECT_EQ(reporter.appVersion(), "3.0");
    EXPECT_EQ(reporter.buildNumber(), "300");
    // The free function is only checked not to throw; its event goes through the main bundle set
    // above.
    EXPECT_NO_THROW(screens::captureEvent("app_launched"));
    // Cleared so later tests do not inherit this main bundle.
    platform::setMainBundle(nullptr);
}

} // namespace
