/*
 * Tests the lifecycle publisher, which turns posted application notifications into ordered calls
 * of registered callbacks, and the DI container that supplies the main executor. Each registration
 * returns a token, and the callback stays registered while any reference to that token lives.
 * Notifications posted off the main thread are queued on a manual executor and run only when the
 * test drains it. So the tests check calls both before and after drain().
 */
#include "beacon/ApplicationLifecyclePublisher.h"
#include "beacon/DI.h"

#include "platform/ApplicationNotifications.h"
#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using beacon::ApplicationLifecyclePublisher;
using beacon::RegistrationTokenPtr;
namespace names = platform::ApplicationNotification;

namespace {

// Each test gets its own executor and notification center; the publisher is given a factory
// returning the manual executor, so queued work waits for drain().
struct PublisherFixture : ::testing::Test {
    std::shared_ptr<platform::ManualMainExecutor> main = std::make_shared<platform::ManualMainExecutor>();
    std::shared_ptr<platform::NotificationCenter> center = std::make_shared<platform::NotificationCenter>();
    std::shared_ptr<ApplicationLifecyclePublisher> publisher =
        ApplicationLifecyclePublisher::create(center, [executor = main] { return executor; });
};

} // namespace

TEST_F(PublisherFixture, EachNotificationReachesOnlyItsOwnCallbacksInRegistrationOrder)
{
    std::vector<std::string> calls;
    // The tokens are kept in this vector so all 36 registrations (12 rounds of 3) stay alive for
    // the whole test.
    std::vector<RegistrationTokenPtr> tokens;
    for (int i = 0; i < 12; ++i) {
        tokens.push_back(publisher->onDidBecomeActive([&calls, i] { calls.push_back("active" + std::to_string(i)); }));
        tokens.push_back(publisher->onDidEnterBackground([&calls, i] { calls.push_back("background" + std::to_string(i)); }));
        tokens.push_back(publisher->onDidFinishLaunching([&calls, i] { calls.push_back("launch" + std::to_string(i)); }));
    }
    struct Case {
        std::string_view notification;
        std::string prefix;
    };
    // didResignActive is expected to reach the onDidEnterBackground callbacks, which is why that
    // case expects the background prefix.
    for (const Case& c : {Case{names::didBecomeActive, "active"}, Case{names::didResignActive, "background"},
                          Case{names::didFinishLaunching, "launch"}}) {
        calls.clear();
        center->post(std::string(c.notification));
        std::vector<std::string> expected;
        for (int i = 0; i < 12; ++i)
            expected.push_back(c.prefix + std::to_string(i));
        EXPECT_EQ(calls, expected) << c.notification;
    }
    calls.clear();
    // None of the three callback kinds is registered for this notification, so posting it must
    // call nothing.
    center->post(std::string(names::windowDidBecomeKey));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PublisherFixture, DroppingATokenRemovesExactlyItsOwnCallback)
{
    std::vector<int> calls;
    auto first = publisher->onDidBecomeActive([&] { calls.push_back(1); });
    auto second = publisher->onDidBecomeActive([&] { calls.push_back(2); });
    auto third = publisher->onDidBecomeActive([&] { calls.push_back(3); });
    // The copy keeps the second registration alive after second.reset(), so the first post still
    // reaches all three callbacks in order.
    auto copy = second;
    second.reset();
    publisher->appDidBecomeActive();
    EXPECT_EQ(calls, (std::vector<int> {1, 2, 3})) << "a token lives while any reference to it does";
    copy.reset();
    calls.clear();
    publisher->appDidBecomeActive();
    EXPECT_EQ(calls, (std::vector<int> {1, 3}));
    // Dropping the last reference removes the entry from the list as well as stopping its calls,
    // so two callbacks remain.
    EXPECT_EQ(publisher->didBecomeActiveCallbacks().size(), 2u);
}

TEST_F(PublisherFixture, ATokenOutlivingItsPublisherIsHarmless)
{
    int calls = 0;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> capture = held;
    // The lambda holds the only strong reference to held, so capture expiring later shows the
    // callback object itself was destroyed.
    auto token = publisher->onDidEnterBackground([&calls, held = std::move(held)] { ++calls; });
    // The publisher is gone before the post, so neither the post nor the drain may call the
    // callback.
    publisher.reset();
    center->post(std::string(names::didResignActive));
    main->drain();
    token.reset();
    EXPECT_EQ(calls, 0) << "a gone publisher calls nobody";
    EXPECT_TRUE(capture.expired()) << "the callback is released with the last of publisher and token";
}

TEST_F(PublisherFixture, MomentsPostedOffTheMainThreadRunOnTheMainThreadLater)
{
    std::vector<std::pair<int, std::thread::id>> calls;
    auto first = publisher->onDidEnterBackground([&] { calls.emplace_back(1, std::this_thread::get_id()); });
    RegistrationTokenPtr second;
    // Both the registration and the post happen on another thread; the callbacks are queued on the
    // main executor rather than run there.
    std::thread([&] {
        second = publisher->onDidEnterBackground([&] { calls.emplace_back(2, std::this_thread::get_id()); });
        center->post(std::string(names::didResignActive));
    }).join();
    EXPECT_TRUE(calls.empty()) << "nothing runs before the main loop turns";
    main->drain();
    // After drain() both callbacks have run on the test thread, in registration order, including
    // the one registered from the other thread.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[1].first, 2);
    EXPECT_EQ(calls[0].second, std::this_thread::get_id());
    EXPECT_EQ(calls[1].second, std::this_thread::get_id());
}

TEST_F(PublisherFixture, CallbacksMayRegisterAndDropRegistrations)
{
    RegistrationTokenPtr self;
    RegistrationTokenPtr added;
    int selfCalls = 0;
    int addedCalls = 0;
    // The callback adds a new registration and drops its own token while it is being called.
    // addedCalls ending at 1 after two posts shows a callback added during a post is not called by
    // that same post.
    self = publisher->onDidFinishLaunching([&] {
        ++selfCalls;
        added = publisher->onDidFinishLaunching([&] { ++addedCalls; });
        self.reset();
    });
    publisher->appDidFinishLaunching();
    publisher->appDidFinishLaunching();
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 1);
}

TEST(DIContainer, FillsDefaultsAndTakesReplacements)
{
    // DI::main() returns one process-wide container; the test swaps its executor and restores the
    // previous one at the end, so other tests see the default again.
    auto& container = beacon::DI::main();
    EXPECT_EQ(&container, &beacon::DI::main());
    const auto previousExecutor = container.mainExecutor();
    ASSERT_NE(previousExecutor, nullptr);
    EXPECT_EQ(container.appLifecyclePublisher(), ApplicationLifecyclePublisher::shared());

    auto executor = std::make_shared<platform::ManualMainExecutor>();
    container.setMainExecutor(executor);
    EXPECT_EQ(container.mainExecutor(), executor);

    // The shared publisher follows the container's executor of the moment.
    int calls = 0;
    auto token = ApplicationLifecyclePublisher::shared()->onDidBecomeActive([&] { ++calls; });
    // The post comes from another thread, so the callback waits on the executor set just before,
    // and only that executor's drain() delivers it.
    std::thread([] { platform::NotificationCenter::defaultCenter()->post(std::string(names::didBecomeActive)); }).join();
    EXPECT_EQ(calls, 0);
    executor->drain();
    EXPECT_EQ(calls, 1);

    container.setMainExecutor(previousExecutor);
}
