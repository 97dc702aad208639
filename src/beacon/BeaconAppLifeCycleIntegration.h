#pragma once

#include "beacon/AppLifecyclePublishing.h"
#include "beacon/BeaconIntegration.h"
#include "beacon/RegistrationToken.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

namespace beacon {

// Captures "Application Installed" or "Application Updated" once per process,
// "Application Opened" whenever the app becomes active after being in the
// background, and "Application Backgrounded" whenever it resigns active.
// At most one instance is installed in the process at a time.
class BeaconAppLifeCycleIntegration final : public BeaconIntegration,
                                            public std::enable_shared_from_this<BeaconAppLifeCycleIntegration> {
public:
    // The last seen version and build, in the user defaults.
    static constexpr std::string_view versionKey = "BCNVersionKey";
    static constexpr std::string_view buildKey = "BCNBuildKeyV2";

    // What all instances share: one installation at a time, one install/update
    // attempt per process. Tests bring their own to start from a fresh process.
    struct ProcessState {
        std::mutex integrationInstalledLock;
        bool integrationInstalled = false;
        // Set once, never cleared.
        std::atomic<bool> didCaptureAppInstallLifecycle {false};

        static std::shared_ptr<ProcessState> shared();
    };

    // Where the integration looks; empty members are the defaults: the bundle and
    // user defaults of the analytics object's environment (else the process's),
    // the publisher of DI::main() and the process-wide state.
    struct Sources {
        std::shared_ptr<const platform::Bundle> bundle;
        std::shared_ptr<platform::UserDefaults> userDefaults;
        std::shared_ptr<AppLifecyclePublishing> lifecyclePublisher;
        std::shared_ptr<ProcessState> processState;
    };

    explicit BeaconAppLifeCycleIntegration(Sources sources = {});
    ~BeaconAppLifeCycleIntegration() override = default;

    bool requiresSwizzling() const override { return false; }
    // Throws InternalBeaconError while another instance is installed. Needs to be
    // owned by a shared_ptr: the lifecycle callbacks hold it weakly.
    void install(BeaconSDK& beacon) override;
    void uninstall(BeaconSDK& beacon) override;

    void captureAppInstallLifecycle();
    void captureAppOpened();
    void captureAppBackgrounded();

private:
    std::shared_ptr<BeaconSDK> beacon() const;
    std::shared_ptr<const platform::Bundle> bundle(const BeaconSDK& beacon) const;
    std::shared_ptr<platform::UserDefaults> userDefaults(const BeaconSDK& beacon) const;

    Sources sources_;
    std::shared_ptr<ProcessState> processState_;

    // Guards the fields below: install runs on the caller's thread, the callbacks
    // on the main thread.
    mutable std::mutex lock_;
    std::weak_ptr<BeaconSDK> beacon_;
    bool isFreshAppLaunch_ = true;
    bool isAppBackgrounded_ = true;
    RegistrationTokenPtr didBecomeActiveToken_;
    RegistrationTokenPtr didEnterBackgroundToken_;
    RegistrationTokenPtr didFinishLaunchingToken_;
};

} // namespace beacon
