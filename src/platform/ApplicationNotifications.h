#pragma once

#include <string_view>

namespace platform {

// Names of the application and window moments that the app posts on the default
// NotificationCenter (from its Qt adapters), so that Qt-free code can follow them.
namespace ApplicationNotification {
inline constexpr std::string_view didFinishLaunching = "NSApplicationDidFinishLaunchingNotification";
inline constexpr std::string_view didBecomeActive = "NSApplicationDidBecomeActiveNotification";
inline constexpr std::string_view didResignActive = "NSApplicationDidResignActiveNotification";
inline constexpr std::string_view windowDidBecomeKey = "NSWindowDidBecomeKeyNotification";
inline constexpr std::string_view windowDidChangeScreen = "NSWindowDidChangeScreenNotification";
} // namespace ApplicationNotification

} // namespace platform
