/*
 * Checks BaseScreenViewPublisher. Callbacks registered with onScreenView receive each published
 * name in registration order, for as long as their token is held. Resetting a token removes its
 * callback, even from inside that callback while a publish is running. A token may outlive its
 * publisher, and registrations made from several threads at once are all kept. A last test ties
 * the process-wide ApplicationScreenViewPublisher to what DI::main hands out.
 */
#include "beacon/ApplicationScreenViewPublisher.h"
#include "beacon/DI.h"

#include <gtest/gtest.h>

#include <atomic>

#include <string>
#include <thread>
#include <vector>

using beacon::ApplicationScreenViewPublisher;
using beacon::BaseScreenViewPublisher;
using beacon::RegistrationTokenPtr;

TEST(ScreenViewPublisher, HandsNamesToLiveRegistrationsInRegistrationOrder)
{
    auto publisher = std::make_shared<BaseScreenViewPublisher>();
    std::vector<std::string> calls;
    // Each registration returns a token, and only callbacks whose token is still held are called
    // on publish.
    auto first = publisher->onScreenView([&](const std::string& name) { calls.push_back("1:" + name); });
    auto second = publisher->onScreenView([&](const std::string& name) { calls.push_back("2:" + name); });
    auto third = publisher->onScreenView([&](const std::string& name) { calls.push_back("3:" + name); });

    publisher->publishScreenView("ChatList");
    EXPECT_EQ(calls, (std::vector<std::string> {"1:ChatList", "2:ChatList", "3:ChatList"}));

    calls.clear();
    second.reset();
    publisher->publishScreenView("Participant");
    EXPECT_EQ(calls, (std::vector<std::string> {"1:Participant", "3:Participant"}));
    // The dropped registration no longer counts among the callbacks the publisher reports.
    EXPECT_EQ(publisher->onScreenViewCallbacks().size(), 2u);
}

TEST(ScreenViewPublisher, CallbacksMayDropRegistrationsWhileRunning)
{
    auto publisher = std::make_shared<BaseScreenViewPublisher>();
    RegistrationTokenPtr token;
    int calls = 0;
    // The callback resets its own token during the first publish, so the second publish finds
    // nothing and calls stays at 1.
    token = publisher->onScreenView([&](const std::string&) {
        ++calls;
        token.reset();
    });
    publisher->publishScreenView("A");
    publisher->publishScreenView("B");
    EXPECT_EQ(calls, 1);
}

TEST(ScreenViewPublisher, TokenOutlivingThePublisherDoesNothing)
{
    auto publisher = std::make_shared<BaseScreenViewPublisher>();
    auto token = publisher->onScreenView([](const std::string&) {});
    // The publisher is destroyed first; resetting the token afterwards must not fail.
    publisher.reset();
    EXPECT_NO_FATAL_FAILURE(token.reset());
}

TEST(ScreenViewPublisher, RegistrationsFromManyThreadsAreAllKept)
{
    auto publisher = std::make_shared<BaseScreenViewPublisher>();
    std::vector<RegistrationTokenPtr> tokens(8);
    std::atomic<int> calls {0};
    std::vector<std::thread> threads;
    for (auto& token : tokens)
        threads.emplace_back([&] { token = publisher->onScreenView([&](const std::string&) { ++calls; }); });
    for (auto& thread : threads)
        thread.join();
    publisher->publishScreenView("A");
    EXPECT_EQ(calls.load(), 8);
}

TEST(ScreenViewPublisher, TheProcessWideOneIsWhatTheContainerHandsOut)
{
    // shared() returns the same pointer on every call, and it reports hasSwizzled() as false here.
    EXPECT_EQ(ApplicationScreenViewPublisher::shared(), ApplicationScreenViewPublisher::shared());
    EXPECT_FALSE(ApplicationScreenViewPublisher::shared()->hasSwizzled());
    EXPECT_EQ(beacon::DI::main().screenViewPublisher(), ApplicationScreenViewPublisher::shared());
}
