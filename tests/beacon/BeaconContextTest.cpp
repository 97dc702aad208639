/*
 * Tests for BeaconContext: the static, person-property and dynamic property maps built from fake
 * system, screen, bundle and reachability sources. The fixture assembles a context from those
 * fakes through make(), so each test edits a fake first and builds afterwards. Screen size is read
 * when window notifications arrive, on the main executor, which the test drains by hand to decide
 * when deferred work runs. Further tests cover caches filled by racing threads and a dropped
 * context that stops observing.
 */
#include "beacon/BeaconConstants.h"
#include "beacon/BeaconContext.h"
#include "beacon/Reachability.h"

#include "platform/ApplicationNotifications.h"
#include "platform/FakeReachabilitySource.h"
#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using beacon::BeaconContext;
using nlohmann::json;
namespace names = platform::ApplicationNotification;

namespace {

// Fixed system answers; vendor and model start unset, which stands for firmware that names no
// maker or model.
struct FakeSystem final : platform::SystemInfo {
    std::optional<std::string> machineValue = "aarch64";
    std::optional<std::string> osNameValue = "Fedora Linux";
    std::optional<std::string> osVersionValue = "40";
    std::optional<std::string> vendor;
    std::optional<std::string> model;
    std::optional<std::string> language = "de";
    std::string zone = "Europe/Berlin";

    std::optional<std::string> machine() const override { return machineValue; }
    std::optional<std::string> osName() const override { return osNameValue; }
    std::optional<std::string> osVersion() const override { return osVersionValue; }
    std::optional<std::string> hardwareVendor() const override { return vendor; }
    std::optional<std::string> hardwareModel() const override { return model; }
    std::optional<std::string> languageCode() const override { return language; }
    std::string timeZoneId() const override { return zone; }
};

struct FakeScreen final : platform::KeyWindowScreen {
    std::optional<platform::ScreenSize> size;
    // Counts every screen read; it is atomic and mutable because the const getter may be called
    // from several threads.
    mutable std::atomic<int> asked {0};
    std::optional<platform::ScreenSize> keyWindowScreenSize() const override
    {
        ++asked;
        return size;
    }
};

struct ContextFixture : ::testing::Test {
    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
    std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
    std::shared_ptr<platform::ManualMainExecutor> main = std::make_shared<platform::ManualMainExecutor>();
    std::shared_ptr<platform::NotificationCenter> center = std::make_shared<platform::NotificationCenter>();
    // Read by make() each time it runs, so a test can replace info before building a context.
    json info = {{"CFBundleName", "Murmurex"}, {"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "42"}};

    // Reachability is null unless given, and the dynamic context then carries no network keys.
    std::shared_ptr<BeaconContext> make(std::shared_ptr<beacon::Reachability> reachability = nullptr)
    {
        return BeaconContext::create(BeaconContext::Sources {
            .reachability = std::move(reachability),
            .bundle = std::make_shared<platform::Bundle>("/opt/murmurex", "app.murmurex", info),
            .system = system,
            .keyWindowScreen = screen,
            .mainExecutor = main,
            .notificationCenter = center,
        });
    }
};

} // namespace

TEST_F(ContextFixture, StaticContextReportsTheLinuxSystemAsItIs)
{
    const json expected = {
        {"$app_name", "Murmurex"},
        {"$app_version", "1.4.0"},
        {"$app_build", 42},
        {"$app_namespace", "app.murmurex"},
        {"$device_model", "aarch64"},
        {"$device_type", "Desktop"},
        {"$is_emulator", false},
        {"$is_ios_running_on_mac", false},
        {"$is_mac_catalyst_app", false},
        {"$os_name", "Fedora Linux"},
        {"$os_version", "40"},
    };
    // Without vendor and model the $device_manufacturer and $device_name keys are left out
    // entirely.
    EXPECT_EQ(make()->theStaticContext(), expected) << "no maker or model is claimed when the firmware tells none";
}

TEST_F(ContextFixture, FirmwareNamesTheMakerAndModel)
{
    struct Case {
        const char* vendor;
        const char* model;
        const char* deviceName;
    };
    const Case cases[] = {
        {"LENOVO", "ThinkPad X1 Carbon Gen 9", "ThinkPad X1 Carbon Gen 9"},
        {"Apple Inc.", "MacBookPro11,1", "MacBook Pro"},
        {"Apple Inc.", "Macmini8,1", "Mac mini"},
    };
    // For a non-Apple vendor the model text becomes the device name as it is; for Apple the model
    // identifier is mapped to its family name, as in MacBookPro11,1 to MacBook Pro.
    for (const auto& c : cases) {
        system->vendor = c.vendor;
        system->model = c.model;
        const auto context = make()->theStaticContext();
        EXPECT_EQ(context["$device_manufacturer"], c.vendor);
        EXPECT_EQ(context["$device_name"], c.deviceName);
    }
}

TEST_F(ContextFixture, AppKeysFollowTheBundleInfo)
{
    // CFBundleDisplayName fills $app_name, no short version string means no $app_version, and a
    // numeric CFBundleVersion gives no $app_build.
    info = {{"CFBundleDisplayName", "Murmurex Display"}, {"CFBundleVersion", 7}};
    auto context = make()->theStaticContext();
    EXPECT_EQ(context["$app_name"], "Murmurex Display");
    EXPECT_FALSE(context.contains("$app_version"));
    EXPECT_FALSE(context.contains("$app_build")) << "a build that is not text is left out";

    // With no bundle info at all, $app_namespace still comes from the bundle identifier.
    info = nullptr;
    context = make()->theStaticContext();
    EXPECT_FALSE(context.contains("$app_name"));
    EXPECT_EQ(context["$app_namespace"], "app.murmurex");
}

TEST(BeaconContextRules, AppBuildBecomesAnIntegerOnlyWhenItIsOne)
{
    // Only an optional sign followed by digits that fit int64 becomes a number;
    // "9223372036854775808" is one past INT64_MAX and stays text, as do " 1", "12a" and a bare
    // sign.
    const std::pair<std::string, json> cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"1.2.3", "1.2.3"},
        {"", ""},
        {"+", "+"},
        {"-", "-"},
        {"12a", "12a"},
        {" 1", " 1"},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", "9223372036854775808"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(BeaconContext::appBuildValue(text), expected) << text;
}

TEST(BeaconContextRules, MacModelIdentifiersMapToTheirFamily)
{
    // Most identifiers map by prefix, but the Mac<n>,<m> form depends on its numbers: Mac13,1 is a
    // Mac Studio, Mac14,2 and Mac15,7 are MacBook Airs, Mac14,7 is a MacBook Pro, and Mac16,1
    // falls back to Mac.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Mac"},
        {"MacBookAir10,1", "MacBook Air"},
        {"MacBookPro18,3", "MacBook Pro"},
        {"MacBook10,1", "MacBook"},
        {"Macmini9,1", "Mac mini"},
        {"MacPro7,1", "Mac Pro"},
        {"Mac13,1", "Mac Studio"},
        {"MacStudio1,1", "Mac Studio"},
        {"iMac21,1", "iMac"},
        {"Mac14,2", "MacBook Air"},
        {"Mac15,7", "MacBook Air"},
        {"Mac14,7", "MacBook Pro"},
        {"Mac16,1", "Mac"},
        {"VirtualMac2,1", "Mac (Virtual)"},
        {"x86_64", "Mac"},
    };
    for (const auto& [identifier, family] : cases)
        EXPECT_EQ(BeaconContext::macModelName(identifier), family) << identifier;
}

TEST_F(ContextFixture, PersonPropertiesAreASubsetPlusTheSdkInformation)
{
    const json expected = {
        {"$app_version", "1.4.0"},
        {"$app_build", 42},
        {"$app_namespace", "app.murmurex"},
        {"$os_name", "Fedora Linux"},
        {"$os_version", "40"},
        {"$device_type", "Desktop"},
        {"$lib", beacon::beaconLibName()},
        {"$lib_version", beacon::beaconVersion()},
    };
    EXPECT_EQ(make()->thePersonPropertiesContext(), expected);
    // The SDK info holds only the lib name and version, so it depends on the lib name restored in
    // BeaconConstantsTest.
    EXPECT_EQ(make()->theSdkInfo(), (json {{"$lib", "zezodez-udo"}, {"$lib_version", "3.40.0"}}));
}

TEST_F(ContextFixture, ScreenSizeFollowsTheWindowNotificationsOnTheMainThread)
{
    const auto context = make();
    screen->size = platform::ScreenSize {1440, 900};
    EXPECT_FALSE(context->dynamicContext().contains("$screen_width")) << "no size is read at creation";

    for (auto name : {names::windowDidBecomeKey, names::windowDidChangeScreen, names::didBecomeActive}) {
        screen->size = platform::ScreenSize {1000, 700};
        // A direct call reads the screen at once, setting a width of 1000.
        context->updateScreenSize();
        screen->size = platform::ScreenSize {1440.5, 900};
        // Posting from another thread schedules the read on the main executor, so the old width of
        // 1000 is kept until drain runs.
        std::thread([&] { center->post(std::string(name)); }).join();
        EXPECT_EQ(context->dynamicContext()["$screen_width"], 1000.0f) << "read only on the main thread";
        main->drain();
        const auto dynamic = context->dynamicContext();
        // 1440.5 is exactly representable as a float, so the comparison is exact.
        EXPECT_EQ(dynamic["$screen_width"], 1440.5f) << name;
        EXPECT_EQ(dynamic["$screen_height"], 900.0f) << name;
    }

    screen->size.reset();
    // Posted on the test thread with no drain, the missing key window is expected to remove the
    // size keys at once.
    center->post(std::string(names::windowDidBecomeKey));
    EXPECT_FALSE(context->dynamicContext().contains("$screen_height")) << "no key window, no size";
}

TEST_F(ContextFixture, DynamicContextCarriesLocaleZoneAndNetwork)
{
    auto dynamic = make()->dynamicContext();
    // Without reachability only locale and time zone appear.
    EXPECT_EQ(dynamic, (json {{"$locale", "de"}, {"$timezone", "Europe/Berlin"}}));

    system->language.reset();
    EXPECT_FALSE(make()->dynamicContext().contains("$locale"));

    auto source = std::make_shared<platform::FakeReachabilitySource>(platform::ReachabilityFlag::reachable);
    const auto reachability = beacon::Reachability::create(source, main, center);
    const auto context = make(reachability);
    dynamic = context->dynamicContext();
    // A reachable flag reports wifi and not cellular.
    EXPECT_EQ(dynamic["$network_wifi"], true);
    EXPECT_EQ(dynamic["$network_cellular"], false);

    auto unreachableSource = std::make_shared<platform::FakeReachabilitySource>(platform::ReachabilityFlag::connectionRequired);
    // connectionRequired is reported as neither wifi nor cellular.
    dynamic = make(beacon::Reachability::create(unreachableSource, main, center))->dynamicContext();
    EXPECT_EQ(dynamic["$network_wifi"], false);
    EXPECT_EQ(dynamic["$network_cellular"], false);
}

TEST_F(ContextFixture, CachesFillOnceUnderConcurrentFirstUse)
{
    const auto context = make();
    std::vector<std::thread> threads;
    std::vector<json> seen(8);
    // Eight threads make their first calls together, and every merged result must match, so no
    // thread sees a half-filled cache.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            seen[i] = context->thePersonPropertiesContext();
            seen[i].update(context->theStaticContext());
            seen[i].update(context->dynamicContext());
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& one : seen)
        EXPECT_EQ(one, seen.front());
}

TEST_F(ContextFixture, ADroppedContextStopsObserving)
{
    auto context = make();
    // Drains any screen read queued at creation, so the counts below cover only the notifications
    // posted here.
    main->drain();
    const int askedAtStart = screen->asked;
    center->post(std::string(names::windowDidBecomeKey));
    main->drain();
    ASSERT_GT(screen->asked, askedAtStart) << "a live context looks at the screen again";
    std::weak_ptr<BeaconContext> weak = context;
    context.reset();
    // The context has no other owner, so the notification observers hold no strong reference to
    // it.
    EXPECT_TRUE(weak.expired());
    const int askedBefore = screen->asked;
    for (const auto name : {names::windowDidBecomeKey, names::windowDidChangeScreen, names::didBecomeActive})
        center->post(std::string(name));
    main->drain();
    // Notifications posted after the context is gone must queue no screen read.
    EXPECT_EQ(screen->asked, askedBefore) << "nobody looks at the screen for a dropped context";
}
