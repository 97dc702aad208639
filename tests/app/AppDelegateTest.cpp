/*
 * Checks the app delegate's launch. It must set up analytics with its key and host before it
 * reports the launch. The launch must be captured once, with the bundle's version and build as
 * properties. The test also checks that the built-in build info holds a well-formed analytics key
 * and a host, and a bundle whose identifier and version strings match it.
 */
#include "ScreenTestEnvironment.h"
#include "app/AppDelegate.h"
#include "app/BuildInfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

TEST(AppDelegateTest, SetsUpAnalyticsThenReportsTheLaunchOnce)
{
    auto sink = std::make_shared<testing_support::RecordingAnalyticsSink>();
    std::vector<std::string> order;
    // The setup callback and the sink's capture hook both append to the same order vector, so one
    // comparison proves both the order of the two calls and that each happened once.
    sink->onCapture = [&](const std::string& name) { order.push_back("capture " + name); };
    screens::EventReporter events(sink, [] {
        return std::make_shared<const platform::Bundle>(platform::Bundle::Info{.version = "0.1.0", .build = "7"});
    });
    app::AppDelegate delegate(
        "bcn_key", "http://127.0.0.1:8719",
        [&](const std::string& key, const std::string& host) { order.push_back("setup " + key + " " + host); },
        events);

    delegate.applicationDidFinishLaunching();

    // Setup must come before the capture, and the only event captured is app_launched.
    EXPECT_EQ(order, (std::vector<std::string>{"setup bcn_key http://127.0.0.1:8719", "capture app_launched"}));
    ASSERT_EQ(sink->events.size(), 1u);
    // The properties come from the bundle factory passed to the reporter, so the event carries
    // 0.1.0 and 7 as given there.
    EXPECT_EQ(sink->events[0].properties, (nlohmann::json{{"app_version", "0.1.0"}, {"app_build", "7"}}));
}

TEST(AppDelegateTest, TheBuildCarriesItsKeyHostVersionAndBuild)
{
    const std::string& key = app::buildInfo().analyticsKey;
    ASSERT_GT(key.size(), 4u);
    EXPECT_EQ(key.substr(0, 4), "bcn_");
    // After the four-character prefix, every remaining character must be a letter or digit. The
    // cast to unsigned char keeps isalnum defined for bytes above 127.
    for (char c : key.substr(4))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key;
    EXPECT_FALSE(app::buildInfo().analyticsHost.empty());

    const auto bundle = app::applicationBundle();
    EXPECT_EQ(bundle->bundleIdentifier(), "app.murmurex");
    // The bundle's short version key must equal buildInfo().version, and its version key must
    // equal buildInfo().build.
    EXPECT_EQ(bundle->infoString(platform::Bundle::shortVersionKey), app::buildInfo().version);
    EXPECT_EQ(bundle->infoString(platform::Bundle::versionKey), app::buildInfo().build);
}

} // namespace
