#pragma once

namespace beacon {

class BeaconSDK;

// Something the analytics object installs at setup (and on opt-in) and removes on
// opt-out and at close: the application-lifecycle and screen-view integrations.
class BeaconIntegration {
public:
    virtual ~BeaconIntegration() = default;
    // Integrations that hook into the platform's view machinery are installed only
    // while the configuration enables it.
    virtual bool requiresSwizzling() const = 0;
    // May throw (for example when another instance already has one installed).
    virtual void install(BeaconSDK& beacon) = 0;
    virtual void uninstall(BeaconSDK& beacon) = 0;
};

} // namespace beacon
