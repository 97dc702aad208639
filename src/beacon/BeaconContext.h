#pragma once

#include "beacon/ReadWriteLock.h"

#include "platform/Bundle.h"
#include "platform/KeyWindowScreen.h"
#include "platform/MainExecutor.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemInfo.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace beacon {

class Reachability;

// The properties that describe the application, the device, the system, the screen
// and the network, merged into every event; and the smaller set sent as default
// person properties with flag requests. Values are what this Linux system really
// is; what cannot be learnt is left out.
class BeaconContext : public std::enable_shared_from_this<BeaconContext> {
    struct PrivateKey {
        explicit PrivateKey() = default;
    };

public:
    struct Sources {
        std::shared_ptr<Reachability> reachability;
        // Empty members fall back to the process-wide ones.
        std::shared_ptr<const platform::Bundle> bundle;
        std::shared_ptr<platform::SystemInfo> system;
        std::shared_ptr<platform::KeyWindowScreen> keyWindowScreen;
        std::shared_ptr<platform::MainExecutor> mainExecutor;
        std::shared_ptr<platform::NotificationCenter> notificationCenter;
    };

    // Starts following the window and application notifications at once; reads no
    // screen size yet.
    static std::shared_ptr<BeaconContext> create(std::shared_ptr<Reachability> reachability);
    static std::shared_ptr<BeaconContext> create(Sources sources);
    BeaconContext(PrivateKey, Sources sources);
    ~BeaconContext();
    BeaconContext(const BeaconContext&) = delete;
    BeaconContext& operator=(const BeaconContext&) = delete;

    // Built once on first use (from any thread), unchanged afterwards.
    const nlohmann::json& theStaticContext();
    const nlohmann::json& theSdkInfo();
    const nlohmann::json& thePersonPropertiesContext();
    // Built anew on every call.
    nlohmann::json dynamicContext();

    void registerNotifications();
    void unregisterNotifications();
    // Reads the key window's screen on the main thread (posting there when called
    // elsewhere) and stores it, absent included.
    void updateScreenSize();
    std::optional<platform::ScreenSize> screenSize() const { return screenSize_.value(); }

    // Main thread only: the screen showing the key window, if any.
    std::optional<platform::ScreenSize> keyWindowScreenSize() const;
    // The hardware architecture the kernel reports ("x86_64"); empty when unknown.
    std::string deviceModel() const;
    // Family name of a Mac model identifier ("Mac14,2" -> "MacBook Air"); used when
    // the firmware says the computer is an Apple one.
    static std::string macModelName(std::string_view identifier);
    // "$app_build" value of a bundle build text: a decimal integer within 64 bits
    // (optional sign) becomes that integer, anything else stays text.
    static nlohmann::json appBuildValue(const std::string& build);

    // Key names that are this client's choice.
    static constexpr std::string_view appVersionKey = "$app_version";
    static constexpr std::string_view emulatorKey = "$is_emulator";

private:
    nlohmann::json computeStaticContext() const;
    nlohmann::json computeSdkInfo() const;
    nlohmann::json computePersonPropertiesContext();
    std::optional<std::string> deviceName() const;

    Sources sources_;
    ReadWriteLock<std::optional<platform::ScreenSize>> screenSize_;

    std::once_flag staticOnce_;
    nlohmann::json theStaticContext_;
    std::once_flag sdkInfoOnce_;
    nlohmann::json theSdkInfo_;
    std::once_flag personPropertiesOnce_;
    nlohmann::json thePersonPropertiesContext_;

    std::mutex observersLock_;
    platform::NotificationToken windowDidBecomeKeyObserver_;
    platform::NotificationToken windowDidChangeScreenObserver_;
    platform::NotificationToken appDidBecomeActiveObserver_;
};

} // namespace beacon
