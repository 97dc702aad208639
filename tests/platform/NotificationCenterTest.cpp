/*
 * Tests NotificationCenter, which calls observers registered by name and sender. A null sender
 * matches every sender, an empty name matches every notification, and matching observers run in
 * the order they were added. addObserver returns a NotificationToken that holds the registration.
 * Resetting, replacing or destroying it removes the observer, moving it passes the registration
 * on, and it may outlive its centre. Observers may post or unregister from inside a callback, and
 * once a token is gone no call arrives even while other threads post.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationToken;

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder)
{
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    std::vector<std::string> seen;
    auto any = center.addObserver("changed", nullptr, [&](const Notification& n) {
        // value() with a default gives an empty string when userInfo has no "v".
        seen.push_back("any:" + n.userInfo.value("v", std::string()));
    });
    auto onlyA = center.addObserver("changed", &senderA, [&](const Notification&) { seen.push_back("A"); });
    auto everything = center.addObserver("", nullptr, [&](const Notification& n) { seen.push_back("all:" + n.name); });

    center.post("changed", &senderA, {{"v", "1"}});
    center.post("changed", &senderB, {{"v", "2"}});
    center.post("other");
    // senderA matches all three observers in order, senderB skips onlyA, and "other" matches only
    // the empty-name observer.
    EXPECT_EQ(seen, (std::vector<std::string>{"any:1", "A", "all:changed", "any:2", "all:changed", "all:other"}));
}

TEST(NotificationCenter, TokensUnregisterWhenResetMovedOrDestroyed)
{
    NotificationCenter center;
    int calls = 0;
    {
        auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
        center.post("n");
        // The registration moves with the token, so the next post still counts and the source
        // token reads as empty.
        NotificationToken moved = std::move(token);
        EXPECT_FALSE(token);
        center.post("n");
        moved.reset();
        EXPECT_FALSE(moved);
        // Nothing is registered now, so calls stays at 2.
        center.post("n");
    }
    EXPECT_EQ(calls, 2);
    auto kept = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
    kept = center.addObserver("n", nullptr, [&](const Notification&) { calls += 10; }); // replaces, drops the first
    center.post("n");
    // 2 + 10: only the second observer remains.
    EXPECT_EQ(calls, 12);
}

TEST(NotificationCenter, ObserversMayPostAndUnregisterThemselvesOutsideTheLock)
{
    NotificationCenter center;
    int outer = 0, inner = 0;
    NotificationToken self;
    self = center.addObserver("outer", nullptr, [&](const Notification&) {
        ++outer;
        center.post("inner");
        // Posts inner and resets its own token from inside the callback, so the second outer post
        // finds no observer and both counters stay at 1.
        self.reset();
    });
    auto innerToken = center.addObserver("inner", nullptr, [&](const Notification&) { ++inner; });
    center.post("outer");
    center.post("outer");
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

TEST(NotificationCenter, ATokenMayOutliveItsCentre)
{
    NotificationToken token;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> capture = held;
    {
        auto center = std::make_shared<NotificationCenter>();
        // The observer closure holds the only reference to held, so capture expiring later shows
        // the closure was freed.
        token = center->addObserver("n", nullptr, [held = std::move(held)](const Notification&) {});
    }
    // The token still reports a registration after its centre has been destroyed.
    EXPECT_TRUE(token);
    token.reset(); // must not touch the destroyed centre
    EXPECT_FALSE(token);
    EXPECT_TRUE(capture.expired()) << "the observer is released once centre and token are gone";
}

TEST(NotificationCenter, NoCallArrivesOnceTheTokenIsGoneEvenUnderConcurrentPosts)
{
    NotificationCenter center;
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            while (!stop)
                center.post("tick");
        });
    for (int round = 0; round < 200; ++round) {
        // Shared with the closure so a call made after the token is gone can still read it.
        auto alive = std::make_shared<std::atomic<bool>>(true);
        std::atomic<int> lateCalls{0};
        {
            auto token = center.addObserver("tick", nullptr, [alive, &lateCalls](const Notification&) {
                if (!*alive)
                    ++lateCalls;
            });
            // Gives the posting threads a chance to deliver while the token is alive.
            std::this_thread::yield();
        }
        *alive = false;
        std::this_thread::yield();
        EXPECT_EQ(lateCalls.load(), 0);
    }
    stop = true;
    for (auto& t : posters)
        t.join();
}

TEST(NotificationCenter, DefaultCentreIsOneSharedInstance)
{
    // Both calls return the same pointer.
    EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
}
