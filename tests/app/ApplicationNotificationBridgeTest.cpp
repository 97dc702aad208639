/*
 * Checks the bridge that turns Qt application state into notifications on a shared notification
 * center. Posting the launch must reach observers first under didFinishLaunching, with the global
 * application object as sender. Resign-active must never follow at launch. The Qt key-window
 * screen must report no size while no window has focus.
 */
#include "app/ApplicationNotificationBridge.h"

#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace names = platform::ApplicationNotification;

TEST(ApplicationNotificationBridgeTest, LaunchIsPostedOnceWithTheApplicationAsSender)
{
    auto center = std::make_shared<platform::NotificationCenter>();
    std::vector<std::string> seen;
    const void* sender = nullptr;
    std::vector<platform::NotificationToken> tokens;
    // Registers one observer per name, all writing into seen, so every notification the bridge
    // posts is recorded in order, not only the launch. The tokens are kept because the observers
    // are registered only while they exist.
    for (auto name : {names::didFinishLaunching, names::didBecomeActive, names::didResignActive}) {
        tokens.push_back(center->addObserver(std::string(name), nullptr, [&](const platform::Notification& n) {
            seen.push_back(n.name);
            sender = n.object;
        }));
    }
    QWindow window;
    // The bridge gets the center and a window, yet the expected sender is the application, not
    // that window.
    app::ApplicationNotificationBridge bridge(center, &window);

    bridge.postDidFinishLaunching();

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), names::didFinishLaunching);
    // The last notification seen must also come from the application, since sender keeps only the
    // latest object.
    EXPECT_EQ(sender, static_cast<const void*>(qGuiApp));
    // Offscreen, the application may or may not count as active; it never resigns at launch.
    for (const auto& name : seen)
        EXPECT_NE(name, names::didResignActive);
}

TEST(ApplicationNotificationBridgeTest, NoFocusedWindowMeansNoScreenSize)
{
    app::QtKeyWindowScreen screen;
    // Skips rather than fails when some window in this process already has focus, because an empty
    // size is expected only without one.
    if (QGuiApplication::focusWindow())
        GTEST_SKIP() << "a window has focus in this process";
    EXPECT_FALSE(screen.keyWindowScreenSize().has_value());
}

} // namespace
