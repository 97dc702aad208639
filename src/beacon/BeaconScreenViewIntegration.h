#pragma once

#include "beacon/BeaconIntegration.h"
#include "beacon/RegistrationToken.h"
#include "beacon/ScreenViewPublishing.h"

#include <memory>
#include <mutex>
#include <string>

namespace beacon {

// Turns every screen name handed to the screen-view publisher into a "$screen"
// event. At most one instance is installed in the process at a time.
class BeaconScreenViewIntegration final : public BeaconIntegration,
                                          public std::enable_shared_from_this<BeaconScreenViewIntegration> {
public:
    // One installation at a time; separate from the lifecycle integration's. Tests
    // bring their own.
    struct ProcessState {
        std::mutex integrationInstalledLock;
        bool integrationInstalled = false;

        static std::shared_ptr<ProcessState> shared();
    };

    // Empty members: the publisher of DI::main() and the process-wide state.
    struct Sources {
        std::shared_ptr<ScreenViewPublishing> screenViewPublisher;
        std::shared_ptr<ProcessState> processState;
    };

    explicit BeaconScreenViewIntegration(Sources sources = {});
    ~BeaconScreenViewIntegration() override = default;

    // It hooks into the view machinery, so it is installed only while the
    // configuration enables swizzling.
    bool requiresSwizzling() const override { return true; }
    // Throws InternalBeaconError while another instance is installed. Needs to be
    // owned by a shared_ptr: the registered callback holds it weakly.
    void install(BeaconSDK& beacon) override;
    void uninstall(BeaconSDK& beacon) override;

    void captureScreenView(const std::string& screenName);

private:
    Sources sources_;
    std::shared_ptr<ProcessState> processState_;

    mutable std::mutex lock_;
    std::weak_ptr<BeaconSDK> beacon_;
    RegistrationTokenPtr screenViewToken_;
};

} // namespace beacon
