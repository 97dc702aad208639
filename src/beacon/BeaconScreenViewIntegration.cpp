/*
 * Turns screen names from a publisher into screen calls on one analytics object at a time. install
 * sets a flag in a ProcessState (shared unless Sources supplies one), subscribes through the
 * Sources publisher or the DI default, and stores the registration token with a weak reference to
 * the analytics object. Callbacks hold only weak pointers, so once either side is gone a screen
 * event is dropped. uninstall drops the token and clears the flag.
 */
#include "beacon/BeaconScreenViewIntegration.h"

#include "beacon/BeaconLog.h"
#include "beacon/BeaconSDK.h"
#include "beacon/DI.h"
#include "beacon/InternalBeaconError.h"
#include "beacon/NoDestructor.h"

#include <utility>

namespace beacon {

std::shared_ptr<BeaconScreenViewIntegration::ProcessState> BeaconScreenViewIntegration::ProcessState::shared()
{
    // Created on the first call; every integration without its own processState shares it, which
    // makes the install check process-wide.
    static NoDestructor<std::shared_ptr<ProcessState>> state(std::make_shared<ProcessState>());
    return *state;
}

BeaconScreenViewIntegration::BeaconScreenViewIntegration(Sources sources)
    : sources_(std::move(sources))
    , processState_(sources_.processState ? sources_.processState : ProcessState::shared())
{
}

void BeaconScreenViewIntegration::install(BeaconSDK& beacon)
{
    {
        std::lock_guard lock(processState_->integrationInstalledLock);
        // Installing twice also throws, even on the same analytics object, until uninstall clears
        // the flag.
        if (processState_->integrationInstalled)
            throw InternalBeaconError("Autocapture integration already installed to another BeaconSDK instance.",
                "Beacon/BeaconScreenViewIntegration", 22);
        processState_->integrationInstalled = true;
    }
    const auto publisher
        = sources_.screenViewPublisher ? sources_.screenViewPublisher : DI::main().screenViewPublisher();
    const std::weak_ptr<BeaconScreenViewIntegration> weak = weak_from_this();
    auto token = publisher->onScreenView([weak](const std::string& screenName) {
        if (const auto self = weak.lock())
            self->captureScreenView(screenName);
    });
    RegistrationTokenPtr replaced;
    {
        std::lock_guard lock(lock_);
        beacon_ = beacon.weak_from_this();
        // Any previous token is moved out and released when install returns, outside the lock.
        replaced = std::exchange(screenViewToken_, std::move(token));
    }
}

void BeaconScreenViewIntegration::uninstall(BeaconSDK& beacon)
{
    RegistrationTokenPtr dropped;
    {
        std::lock_guard lock(lock_);
        const auto installedOn = beacon_.lock();
        // An uninstall from a different live analytics object is ignored; if the installed one has
        // expired, the uninstall proceeds.
        if (installedOn && installedOn.get() != &beacon)
            return;
        dropped = std::move(screenViewToken_);
        beacon_.reset();
    }
    // The token ends its registration outside our lock.
    dropped.reset();
    std::lock_guard lock(processState_->integrationInstalledLock);
    processState_->integrationInstalled = false;
}

void BeaconScreenViewIntegration::captureScreenView(const std::string& screenName)
{
    std::shared_ptr<BeaconSDK> beacon;
    {
        std::lock_guard lock(lock_);
        beacon = beacon_.lock();
    }
    if (!beacon)
        return;
    const auto config = beacon->config();
    // A missing configuration does not block the screen event.
    if (config && !config->captureScreenViews()) {
        beaconLog("Skipping $screen event - captureScreenViews is disabled in configuration");
        return;
    }
    beacon->screen(screenName);
}

} // namespace beacon
