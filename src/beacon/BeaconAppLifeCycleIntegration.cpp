/*
 * Turns app lifecycle changes into analytics events for one client. install claims the
 * process-wide slot, then subscribes three publisher callbacks that each hold the integration
 * weakly and forward to a capture method. The process state is shared by every instance unless
 * Sources supplies its own. It allows one installation at a time and one install/update attempt
 * per process. The last seen version and build persist in user defaults, so a later launch can
 * tell an install from an update. lock_ guards the client pointer, the two foreground flags and
 * the tokens, and every capture and log call runs outside it.
 */
#include "beacon/BeaconAppLifeCycleIntegration.h"

#include "beacon/BeaconContext.h"
#include "beacon/BeaconLog.h"
#include "beacon/BeaconSDK.h"
#include "beacon/DI.h"
#include "beacon/InternalBeaconError.h"
#include "beacon/NoDestructor.h"

#include <optional>
#include <string>
#include <utility>

namespace beacon {

namespace {

bool lifecycleEventsEnabled(const BeaconSDK& beacon)
{
    // A client that is not set up has a fresh configuration, where the switch is on;
    // its capture then refuses the event itself.
    const auto config = beacon.config();
    return !config || config->captureApplicationLifecycleEvents();
}

} // namespace

std::shared_ptr<BeaconAppLifeCycleIntegration::ProcessState> BeaconAppLifeCycleIntegration::ProcessState::shared()
{
    // Built on the first call; every later call returns the same pointer, so all instances without
    // their own state share it.
    static NoDestructor<std::shared_ptr<ProcessState>> state(std::make_shared<ProcessState>());
    return *state;
}

BeaconAppLifeCycleIntegration::BeaconAppLifeCycleIntegration(Sources sources)
    : sources_(std::move(sources))
    , processState_(sources_.processState ? sources_.processState : ProcessState::shared())
{
}

std::shared_ptr<BeaconSDK> BeaconAppLifeCycleIntegration::beacon() const
{
    std::lock_guard lock(lock_);
    // Null before install, after uninstall or once the client is destroyed; every capture method
    // then returns without doing anything.
    return beacon_.lock();
}

std::shared_ptr<const platform::Bundle> BeaconAppLifeCycleIntegration::bundle(const BeaconSDK& beacon) const
{
    // Lookup order: the explicit source, then the client's configured environment, then the
    // process's main bundle.
    if (sources_.bundle)
        return sources_.bundle;
    if (const auto config = beacon.config())
        if (auto bundle = config->environment().mainBundle)
            return bundle;
    return platform::mainBundle();
}

std::shared_ptr<platform::UserDefaults> BeaconAppLifeCycleIntegration::userDefaults(const BeaconSDK& beacon) const
{
    // Same order as bundle(): explicit source, configured environment, then the standard defaults.
    if (sources_.userDefaults)
        return sources_.userDefaults;
    if (const auto config = beacon.config())
        if (auto defaults = config->environment().userDefaults)
            return defaults;
    return platform::UserDefaults::standard();
}

void BeaconAppLifeCycleIntegration::install(BeaconSDK& beacon)
{
    {
        // Claimed before anything is subscribed, so a second install throws and changes nothing,
        // even on the same instance.
        std::lock_guard lock(processState_->integrationInstalledLock);
        if (processState_->integrationInstalled)
            throw InternalBeaconError("App life cycle integration already installed to another BeaconSDK instance.",
                "Beacon/BeaconAppLifeCycleIntegration", 40);
        processState_->integrationInstalled = true;
    }
    const auto publisher
        = sources_.lifecyclePublisher ? sources_.lifecyclePublisher : DI::main().appLifecyclePublisher();
    // The callbacks hold only a weak pointer, so they do nothing once the integration is
    // destroyed; without shared_ptr ownership the pointer is empty and they never act.
    const std::weak_ptr<BeaconAppLifeCycleIntegration> weak = weak_from_this();
    auto didFinishLaunching = publisher->onDidFinishLaunching([weak] {
        if (const auto self = weak.lock())
            self->captureAppInstallLifecycle();
    });
    auto didBecomeActive = publisher->onDidBecomeActive([weak] {
        if (const auto self = weak.lock())
            self->captureAppOpened();
    });
    auto didEnterBackground = publisher->onDidEnterBackground([weak] {
        if (const auto self = weak.lock())
            self->captureAppBackgrounded();
    });
    // Tokens from an earlier install are swapped out under the lock, then dropped after it is
    // released.
    RegistrationTokenPtr replaced[3];
    {
        std::lock_guard lock(lock_);
        beacon_ = beacon.weak_from_this();
        replaced[0] = std::exchange(didFinishLaunchingToken_, std::move(didFinishLaunching));
        replaced[1] = std::exchange(didBecomeActiveToken_, std::move(didBecomeActive));
        replaced[2] = std::exchange(didEnterBackgroundToken_, std::move(didEnterBackground));
    }
    // Tokens replaced here end their registrations outside our lock.
    for (auto& token : replaced)
        token.reset();
    // Tried right away as well as on didFinishLaunching; the process-wide flag lets only the first
    // attempt count.
    captureAppInstallLifecycle();
}

void BeaconAppLifeCycleIntegration::uninstall(BeaconSDK& beacon)
{
    RegistrationTokenPtr dropped[3];
    {
        std::lock_guard lock(lock_);
        // An expired or empty client pointer counts as a match, so the tokens are dropped and the
        // installed flag is cleared.
        const auto installedOn = beacon_.lock();
        if (installedOn && installedOn.get() != &beacon)
            return;
        dropped[0] = std::move(didFinishLaunchingToken_);
        dropped[1] = std::move(didBecomeActiveToken_);
        dropped[2] = std::move(didEnterBackgroundToken_);
        beacon_.reset();
    }
    for (auto& token : dropped)
        token.reset();
    // Cleared last: until then the flag stays set, so no other install can start while these
    // callbacks are still registered.
    std::lock_guard lock(processState_->integrationInstalledLock);
    processState_->integrationInstalled = false;
}

void BeaconAppLifeCycleIntegration::captureAppInstallLifecycle()
{
    const auto beacon = this->beacon();
    if (!beacon)
        return;
    // Used up by the first attempt, whatever comes of it.
    if (processState_->didCaptureAppInstallLifecycle.exchange(true))
        return;
    // Checked after the flag is spent, so with the switch off the install/update event is lost for
    // the whole process rather than postponed.
    if (!lifecycleEventsEnabled(*beacon)) {
        beaconLog("Skipping Application Installed/Application Updated event - captureApplicationLifecycleEvents is "
                  "disabled in configuration");
        return;
    }

    const auto bundle = this->bundle(*beacon);
    const auto currentVersion = bundle ? bundle->infoString(platform::Bundle::shortVersionKey) : std::nullopt;
    const auto currentBuild = bundle ? bundle->infoString(platform::Bundle::versionKey) : std::nullopt;
    const auto defaults = userDefaults(*beacon);
    const auto previousVersion = defaults->string(versionKey);
    const auto previousBuild = defaults->string(buildKey);

    Properties properties;
    std::string event;
    // With no stored build this is an install, even if a version was stored. Example: stored build
    // "41" and current "42" is an update with previous_build from "41"; current "41" returns and
    // writes nothing; a missing current build with a stored one also counts as an update.
    if (!previousBuild) {
        event = "Application Installed";
    } else if (currentBuild && *currentBuild == *previousBuild) {
        // Same build as last time; the version is not compared.
        return;
    } else {
        event = "Application Updated";
        if (previousVersion)
            properties["previous_version"] = *previousVersion;
        properties["previous_build"] = BeaconContext::appBuildValue(*previousBuild);
    }
    if (currentVersion) {
        properties["version"] = *currentVersion;
        // Only values that are present get stored; a missing current build keeps the old one,
        // which the next launch compares against again.
        defaults->set(versionKey, *currentVersion);
    }
    if (currentBuild) {
        properties["build"] = BeaconContext::appBuildValue(*currentBuild);
        defaults->set(buildKey, *currentBuild);
    }
    // Written and synchronized before the capture, so the stored build moves on whatever the
    // capture does with the event.
    defaults->synchronize();
    beacon->capture(event, std::move(properties));
}

void BeaconAppLifeCycleIntegration::captureAppOpened()
{
    const auto beacon = this->beacon();
    if (!beacon)
        return;
    bool fromBackground = false;
    {
        std::unique_lock lock(lock_);
        // isAppBackgrounded_ starts true, so the first activation counts; a second activation
        // without going to the background in between is skipped.
        if (!isAppBackgrounded_) {
            lock.unlock();
            beaconLog("Skipping Application Opened event - app already in foreground");
            return;
        }
        // Cleared before the switch is checked, so with events off the flag still tracks the app
        // and a later background event is not skipped.
        isAppBackgrounded_ = false;
        if (!lifecycleEventsEnabled(*beacon)) {
            lock.unlock();
            beaconLog("Skipping Application Opened event - captureApplicationLifecycleEvents is disabled in "
                      "configuration");
            return;
        }
        // Only this instance's first opening is from a launch. Example: launch, activate gives
        // false plus version and build; background, activate gives true and no version.
        fromBackground = !isFreshAppLaunch_;
        isFreshAppLaunch_ = false;
    }
    Properties properties {{"from_background", fromBackground}};
    if (!fromBackground) {
        // The first opening after launch says which version was opened.
        if (const auto bundle = this->bundle(*beacon)) {
            if (const auto version = bundle->infoString(platform::Bundle::shortVersionKey))
                properties["version"] = *version;
            if (const auto build = bundle->infoString(platform::Bundle::versionKey))
                properties["build"] = *build;
        }
    }
    beacon->capture("Application Opened", std::move(properties));
}

void BeaconAppLifeCycleIntegration::captureAppBackgrounded()
{
    const auto beacon = this->beacon();
    if (!beacon)
        return;
    {
        std::unique_lock lock(lock_);
        if (isAppBackgrounded_) {
            lock.unlock();
            beaconLog("Skipping Application Backgrounded event - app already in background");
            return;
        }
        // Set even when the switch is off, so the next activation is still recognised as a return
        // from the background.
        isAppBackgrounded_ = true;
    }
    if (lifecycleEventsEnabled(*beacon))
        beacon->capture("Application Backgrounded");
    else
        beaconLog("Skipping Application Backgrounded event - captureApplicationLifecycleEvents is disabled in "
                  "configuration");
}

} // namespace beacon
