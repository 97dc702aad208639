/*
 * Implements the client object. setup builds storage, the HTTP interface, remote configuration,
 * the reachability monitor, the context, both queues and the session hooks into one State, then
 * publishes it under stateLock_ and installs integrations. close withdraws that state again. Every
 * public call first takes a snapshot of the state through guard() or guardSending() and works only
 * on that snapshot, so it never sees a half-built or half-closed client. A capture runs
 * captureWith, then buildProperties, then buildEvent (sanitiser, UUID, before-send chain), then
 * the event or replay queue, and finally passes person properties on to flag requests.
 */
#include "beacon/BeaconSDK.h"
#include "beacon/BeaconSDKState.h"

#include "beacon/BeaconApi.h"
#include "beacon/BeaconConstants.h"
#include "beacon/BeaconContext.h"
#include "beacon/BeaconLog.h"
#include "beacon/BeaconQueue.h"
#include "beacon/BeaconRemoteConfig.h"
#include "beacon/BeaconSessionManager.h"
#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageManager.h"
#include "beacon/DI.h"
#include "beacon/EventPropertiesCache.h"
#include "beacon/InternalBeaconError.h"
#include "beacon/NoDestructor.h"
#include "beacon/PropertySanitizer.h"
#include "beacon/Reachability.h"
#include "beacon/TimeBasedEpochGenerator.h"

#include "platform/LinuxReachabilitySource.h"

#include <cxxabi.h>

#include <cstdlib>
#include <set>
#include <typeinfo>

namespace beacon {

using nlohmann::json;
using Key = BeaconStorage::StorageKey;

namespace {

// Logged by guard() and defaultPersonProperties() whenever no state is published and setup is not
// running.
constexpr std::string_view kGuardMessage =
    "Beacon method was called without `setup` being complete. Call wil be ignored.";
// Logged by guardSending() when an event-sending call is dropped because the client is opted out.
constexpr std::string_view kOptOutMessage = "Beacon is in OptOut state.";

// API keys that have a set-up instance in this process.
class ApiKeys {
public:
    // False when the key was already there.
    bool insert(const std::string& key)
    {
        std::lock_guard lock(mutex_);
        // The .second of std::set::insert tells whether the key was added, so a duplicate key
        // yields false and leaves the set unchanged.
        return keys_.insert(key).second;
    }
    void remove(const std::string& key)
    {
        std::lock_guard lock(mutex_);
        keys_.erase(key);
    }

private:
    // Guards keys_, since setup and close of different instances may run on different threads.
    std::mutex mutex_;
    std::set<std::string> keys_;
};

ApiKeys& apiKeys()
{
    // Created on first use and held by NoDestructor, so the registry is never torn down, even at
    // process exit.
    static NoDestructor<ApiKeys> keys;
    return *keys;
}

// Another SDK embedding this one manages sessions itself.
bool sessionsHandledElsewhere()
{
    // Compares the configured library name; when it matches, endSession() and close() leave the
    // session id alone.
    return beaconLibName() == "zuravaz-avuza-devoda";
}

std::string typeNameOf(const BeaconIntegration& integration)
{
    // typeid on a reference to a polymorphic object gives its dynamic type, so a subclass reports
    // its own name.
    const char* mangled = typeid(integration).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence the std::free deleter; a status of 0 means
    // success.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // On any demangling failure the raw mangled name is used instead.
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

// Adds the keys of `source` that `target` does not hold yet.
void mergeFirstWins(json& target, const json& source)
{
    // A non-object source (null, array or scalar) adds nothing. Example: target {"a":1} with
    // source {"a":2,"b":3} becomes {"a":1,"b":3}.
    if (!source.is_object())
        return;
    for (const auto& [key, value] : source.items())
        if (!target.contains(key))
            target[key] = value;
}

bool holdsNonEmptyText(const std::optional<json>& properties, std::string_view key)
{
    // True only for an object holding `key` as a non-empty string: {"$session_id":""} and
    // {"$session_id":5} both give false.
    if (!properties || !properties->is_object())
        return false;
    const auto found = properties->find(key);
    return found != properties->end() && found->is_string() && !found->get<std::string>().empty();
}

bool isEmpty(const std::optional<Properties>& properties)
{
    // An absent optional and an empty map count alike, so callers need not tell them apart.
    return !properties || properties->empty();
}

} // namespace

BeaconSDK& BeaconSDK::shared()
{
    // Built with an empty API key and default services, and inactive until setup(). Creating it
    // through make_shared lets weak_from_this() work inside buildAndStart.
    static NoDestructor<std::shared_ptr<BeaconSDK>> instance(
        std::make_shared<BeaconSDK>(PrivateKey(), std::make_shared<BeaconConfig>(""), Services {}));
    return **instance;
}

std::shared_ptr<BeaconSDK> BeaconSDK::with(std::shared_ptr<BeaconConfig> config)
{
    // Empty Services means every dependency falls back to the platform defaults.
    return with(std::move(config), Services {});
}

std::shared_ptr<BeaconSDK> BeaconSDK::with(std::shared_ptr<BeaconConfig> config, Services services)
{
    // PrivateKey restricts construction to these factories and shared(), so every instance is
    // owned by a shared_ptr.
    auto sdk = std::make_shared<BeaconSDK>(PrivateKey(), config, std::move(services));
    // Held across the whole setup, so a setup() or close() on this instance from another thread
    // waits for it.
    std::lock_guard lock(sdk->setupLock_);
    sdk->setupLocked(std::move(config));
    return sdk;
}

// Only stores the services and resolves the clock and idle configuration; nothing starts until
// setup. A null config falls back to an empty-key configuration.
BeaconSDK::BeaconSDK(PrivateKey, std::shared_ptr<BeaconConfig> config, Services services)
    : services_(std::move(services))
    , clock_(services_.clock ? services_.clock : platform::systemClock())
    , idleConfig_(config ? std::move(config) : std::make_shared<BeaconConfig>(""))
{
    auto publisher = services_.lifecyclePublisher;
    // The publisher is resolved on each call: an injected one wins, otherwise DI::main()'s
    // publisher at that moment.
    sessionManager_ = std::make_shared<BeaconSessionManager>(clock_, [publisher] {
        return publisher ? publisher : DI::main().appLifecyclePublisher();
    });
}

BeaconSDK::~BeaconSDK()
{
    // Stops the monitor of a state that is still published at destruction; the rest of that state
    // goes with the last shared_ptr holding it.
    if (const auto current = state(); current && current->reachability)
        current->reachability->stopMonitoring();
    uninstallIntegrations();
}

// Returns a snapshot that keeps the whole state alive for the caller, even if close() withdraws
// state_ in the meantime.
BeaconSDK::StatePtr BeaconSDK::state() const
{
    std::lock_guard lock(stateLock_);
    return state_;
}

BeaconSDK::StatePtr BeaconSDK::guard() const
{
    auto current = state();
    if (!current)
        beaconLog(kGuardMessage);
    return current;
}

BeaconSDK::StatePtr BeaconSDK::guardSending() const
{
    auto current = guard();
    // optOut_ is read atomically, without optOutLock_. Calls that use guard() alone keep working
    // while the client is opted out.
    if (current && optOut_.load()) {
        beaconLog(kOptOutMessage);
        return nullptr;
    }
    return current;
}

bool BeaconSDK::isEnabled() const
{
    // True from publication in buildAndStart until close() swaps state_ out; a setup that is still
    // running counts as not enabled here.
    return state() != nullptr;
}

std::shared_ptr<BeaconConfig> BeaconSDK::config() const
{
    // Each accessor reads its own snapshot, so two accessor calls may see different states if
    // setup() or close() ran between them.
    const auto current = state();
    return current ? current->config : nullptr;
}

std::shared_ptr<BeaconStorage> BeaconSDK::storage() const
{
    const auto current = state();
    return current ? current->storage : nullptr;
}

std::shared_ptr<BeaconRemoteConfig> BeaconSDK::remoteConfig() const
{
    const auto current = state();
    return current ? current->remoteConfig : nullptr;
}

std::shared_ptr<BeaconContext> BeaconSDK::context() const
{
    const auto current = state();
    return current ? current->context : nullptr;
}

std::shared_ptr<BeaconQueue> BeaconSDK::queue() const
{
    const auto current = state();
    return current ? current->queue : nullptr;
}

std::shared_ptr<BeaconQueue> BeaconSDK::replayQueue() const
{
    const auto current = state();
    return current ? current->replayQueue : nullptr;
}

std::shared_ptr<Reachability> BeaconSDK::reachability() const
{
    const auto current = state();
    return current ? current->reachability : nullptr;
}

std::vector<std::shared_ptr<BeaconIntegration>> BeaconSDK::installedIntegrations() const
{
    // Returns a copy, so callers may iterate over it while integrations are being installed or
    // removed.
    std::lock_guard lock(integrationsLock_);
    return installedIntegrations_;
}

void BeaconSDK::debug(bool enabled)
{
    // Before setup the flag is left unchanged; setupLocked sets it from the configuration in any
    // case.
    if (guard())
        setDebugEnabled(enabled);
}

void BeaconSDK::setup(std::shared_ptr<BeaconConfig> config)
{
    // A null configuration is ignored without any log.
    if (!config)
        return;
    std::lock_guard lock(setupLock_);
    setupLocked(std::move(config));
}

void BeaconSDK::setup(const std::string& apiKey, std::string_view host)
{
    // Builds a fresh configuration, so settings from an earlier configuration are not carried
    // over.
    setup(std::make_shared<BeaconConfig>(apiKey, host));
}

void BeaconSDK::setupLocked(std::shared_ptr<BeaconConfig> config)
{
    // The debug flag follows every setup call, a refused one too.
    setDebugEnabled(config->debug());
    // A second setup leaves the published state and its configuration untouched; only the debug
    // flag set above takes effect.
    if (state()) {
        beaconLog("Setup called despite already being setup!");
        return;
    }
    // A key already registered by another instance is only logged and setup still goes ahead;
    // keyIsNew records whether this call owns the registration, so the failure path removes only a
    // key it added.
    const bool keyIsNew = apiKeys().insert(config->apiKey());
    if (!keyIsNew)
        beaconLog("API Key: " + config->apiKey() + " already has a Beacon instance.");
    try {
        // settingUp_ is raised before anything is built, so flag requests issued during setup
        // already count the client as enabled in defaultPersonProperties().
        setSetupProgress(true);
        buildAndStart(config);
        setSetupProgress(false);
    } catch (const std::exception& error) {
        // Clears both the running flag and any context stored by buildAndStart, so
        // defaultPersonProperties() falls back to the guard message.
        setSetupProgress(false);
        // Nothing was published; the client stays inactive.
        if (keyIsNew)
            apiKeys().remove(config->apiKey());
        // Only std::exception is caught; the failure is logged and setup returns normally.
        beaconLog(std::string("Setup failed: ") + error.what());
    }
}

void BeaconSDK::buildAndStart(const std::shared_ptr<BeaconConfig>& config)
{
    // Every part goes into this local State first; other threads cannot see it until state_ is
    // assigned below.
    auto built = std::make_shared<State>();
    built->config = config;
    // For each dependency resolved here, an injected service wins over the platform default.
    built->mainExecutor = services_.mainExecutor ? services_.mainExecutor : DI::main().mainExecutor();
    const auto center =
        services_.notificationCenter ? services_.notificationCenter : platform::NotificationCenter::defaultCenter();

    built->storage = std::make_shared<BeaconStorage>(*config);
    built->eventProperties = std::make_shared<EventPropertiesCache>(built->storage);
    built->api = std::make_shared<BeaconApi>(config, services_.httpClient, services_.requestTimeout, clock_);
    // A storage manager already on the configuration is reused; otherwise a new one is made and
    // stored back, so the configuration and the state share one instance, which close() later
    // detaches.
    auto storageManager = config->storageManager();
    if (!storageManager)
        storageManager = std::make_shared<BeaconStorageManager>(*config);
    config->setStorageManager(storageManager);
    built->storageManager = storageManager;

    // Flag requests ask for the default person properties from here on, also from
    // setup's later steps, before the state is published; so the configuration is
    // the one being set up, not the published one.
    std::weak_ptr<BeaconSDK> weak = weak_from_this();
    // Both captures are weak, so the remote configuration holding this callback keeps neither the
    // client nor its configuration alive; if either is gone the callback yields an empty object.
    std::weak_ptr<BeaconConfig> weakConfig = config;
    built->remoteConfig = BeaconRemoteConfig::create(config, built->storage, built->api,
        [weak, weakConfig]() -> json {
            const auto sdk = weak.lock();
            const auto setupConfig = weakConfig.lock();
            return sdk && setupConfig ? sdk->defaultPersonProperties(*setupConfig) : json::object();
        },
        BeaconRemoteConfig::Services {.mainExecutor = built->mainExecutor, .notificationCenter = center});

    try {
        // A provider returning null leaves the client without a monitor, and the context and
        // queues then receive a null reachability.
        std::shared_ptr<platform::ReachabilitySource> source = services_.reachabilitySource
            ? services_.reachabilitySource()
            : std::make_shared<platform::LinuxReachabilitySource>();
        if (source)
            built->reachability = Reachability::create(std::move(source), built->mainExecutor, center);
    } catch (const std::exception& error) {
        // A monitor that fails to build is logged and dropped, and setup carries on without it.
        beaconLog(std::string("Error: Unable to create network reachability: ") + error.what());
        built->reachability.reset();
    }

    built->context = BeaconContext::create(BeaconContext::Sources {
        .reachability = built->reachability,
        .bundle = config->environment().mainBundle,
        .mainExecutor = built->mainExecutor,
        .notificationCenter = center,
    });
    // From here on, defaultPersonProperties() hands out this context's person properties, even
    // though state_ is still null.
    setSetupProgress(true, built->context);

    {
        std::lock_guard lock(optOutLock_);
        // A stored value wins over the configuration: stored false with config optOut true gives
        // false, and with nothing stored the configuration decides. The configuration and optOut_
        // are then set to agree.
        const bool optedOut = built->storage->getBool(Key::optOut).value_or(config->optOut());
        config->setOptOut(optedOut);
        optOut_ = optedOut;
    }

    // Events go to the batch endpoint and snapshots to the snapshot endpoint, each with its own
    // storage file; only the event queue also gets the old queue file.
    built->queue = std::make_shared<BeaconQueue>(config, built->api, BeaconApiEndpoint::batch, built->reachability,
        built->storage->url(Key::queue), built->storage->url(Key::oldQeueue), built->mainExecutor, clock_);
    built->replayQueue = std::make_shared<BeaconQueue>(config, built->api, BeaconApiEndpoint::snapshot,
        built->reachability, built->storage->url(Key::replayQeueue), std::nullopt, built->mainExecutor, clock_);
    // Both queues are started before the state is published, so no published state ever holds an
    // unstarted queue.
    built->queue->start(config->disableReachabilityForTesting(), config->disableQueueTimerForTesting());
    built->replayQueue->start(config->disableReachabilityForTesting(), config->disableQueueTimerForTesting());

    sessionManager_->setConfig(config);
    // Dropping the hooks first means a later setup of this same object still ends up with a single
    // registration.
    sessionManager_->dropApplicationLifecycleHooks();
    sessionManager_->registerApplicationLifecycleHooks();
    sessionManager_->startSession();

    // From here on every thread sees the whole client.
    {
        std::lock_guard lock(stateLock_);
        state_ = built;
    }

    // Integrations are installed only after publication, because install() receives this object
    // and may call its public methods, all of which need the state.
    if (!config->optOut())
        installIntegrations(*config);

    // The start notification is posted through the main executor rather than sent from the setup
    // thread.
    built->mainExecutor->post([center] { center->post(std::string(didStartNotification)); });
}

void BeaconSDK::installIntegrations(const BeaconConfig& config)
{
    {
        std::lock_guard lock(integrationsLock_);
        // A non-empty list means integrations are live; installing again would install them twice.
        if (!installedIntegrations_.empty()) {
            beaconLog("Integrations already installed. Call uninstallIntegrations() first.");
            return;
        }
    }
    std::vector<std::shared_ptr<BeaconIntegration>> installed;
    // An injected provider replaces the configuration's list; the order of the list is kept.
    const auto wanted = services_.integrations ? services_.integrations(config) : config.getIntegrations();
    for (const auto& integration : wanted) {
        if (!integration)
            continue;
        const std::string name = typeNameOf(*integration);
        // Integrations that need swizzling are skipped unless the configuration enables it.
        if (integration->requiresSwizzling() && !config.enableSwizzling()) {
            beaconLog("Integration " + name
                + " skipped. Integration requires swizzling but enableSwizzling is disabled in config");
            continue;
        }
        // A failed install is logged and the integration is left out of the list, so uninstall()
        // is never called for it.
        try {
            integration->install(*this);
        } catch (const InternalBeaconError& error) {
            beaconLog("Integration " + name + " failed to install: " + error.description());
            continue;
        } catch (const std::exception& error) {
            beaconLog("Integration " + name + " failed to install: " + error.what());
            continue;
        }
        installed.push_back(integration);
        beaconLog("Integration " + name + " installed");
    }
    // The list is replaced only after the loop, and install() runs without integrationsLock_, so
    // an integration may call installedIntegrations() while it installs.
    std::lock_guard lock(integrationsLock_);
    installedIntegrations_ = std::move(installed);
}

void BeaconSDK::uninstallIntegrations()
{
    std::vector<std::shared_ptr<BeaconIntegration>> installed;
    {
        std::lock_guard lock(integrationsLock_);
        // Swapping empties the shared list under the lock. uninstall() then runs unlocked, and a
        // later installIntegrations() sees an empty list.
        installed.swap(installedIntegrations_);
    }
    for (const auto& integration : installed) {
        integration->uninstall(*this);
        beaconLog("Integration " + typeNameOf(*integration) + " uninstalled");
    }
}

void BeaconSDK::setSetupProgress(bool running, std::shared_ptr<BeaconContext> context)
{
    std::lock_guard lock(stateLock_);
    // Passing no context clears any earlier one; setupLocked passes none at the start and at the
    // end of setup.
    settingUp_ = running;
    setupContext_ = std::move(context);
}

json BeaconSDK::defaultPersonProperties(const BeaconConfig& config)
{
    // When the configuration does not ask for default person properties, flag requests get an
    // empty object without the state being read.
    if (!config.setDefaultPersonProperties())
        return json::object();
    bool enabled = false;
    std::shared_ptr<BeaconContext> context;
    {
        std::lock_guard lock(stateLock_);
        // A published state takes precedence over a running setup. Both are read under one lock,
        // so state_ and settingUp_ are seen as a consistent pair.
        if (state_) {
            enabled = true;
            context = state_->context;
        } else if (settingUp_) {
            // The client counts as enabled from setup's start; before its context is
            // built there are no properties to give.
            enabled = true;
            context = setupContext_;
        }
    }
    if (!enabled) {
        beaconLog(kGuardMessage);
        return json::object();
    }
    // The context is null while setup runs but before its context is built, which gives an empty
    // object.
    return context ? context->thePersonPropertiesContext() : json::object();
}

std::string BeaconSDK::distinctIdOf(const State& current)
{
    // Without a storage manager the id is an empty string rather than a failure.
    return current.storageManager ? current.storageManager->getDistinctId() : std::string();
}

std::string BeaconSDK::getDistinctId()
{
    const auto current = guard();
    return current ? distinctIdOf(*current) : std::string();
}

std::string BeaconSDK::getAnonymousId()
{
    const auto current = guard();
    if (!current)
        return {};
    return current->storageManager ? current->storageManager->getAnonymousId() : std::string();
}

std::optional<std::string> BeaconSDK::getSessionId()
{
    if (!guard())
        return std::nullopt;
    return sessionManager_->getSessionId(clock_->now(), true);
}

void BeaconSDK::startSession()
{
    if (guard())
        sessionManager_->startSession();
}

void BeaconSDK::endSession()
{
    // When another SDK embeds this one, ending sessions is left to it and this call does nothing.
    if (!guard() || sessionsHandledElsewhere())
        return;
    sessionManager_->updateSessionId(std::nullopt, std::nullopt, BeaconSessionManager::SessionIDChangeReason::sessionEnd);
}

void BeaconSDK::flush()
{
    const auto current = guard();
    if (!current)
        return;
    // A negative maxBatchSize is clamped to 0 before the unsigned cast: -5 gives 0, and 50 gives
    // 50.
    const auto batchSize = static_cast<std::size_t>(std::max<std::int64_t>(current->config->maxBatchSize(), 0));
    // A queue is taken from only when it reports it can flush, with one take per queue per call.
    for (const auto& queue : {current->queue, current->replayQueue})
        if (queue && queue->canFlush())
            queue->take(batchSize);
}

void BeaconSDK::reset()
{
    const auto current = guard();
    if (!current)
        return;
    // The configuration decides whether storage and the storage manager keep the anonymous id
    // across the reset.
    const bool keepAnonymousId = current->config->reuseAnonymousId();
    {
        // The key files go, but a user who opted out stays opted out, also at the
        // next launch.
        std::lock_guard lock(optOutLock_);
        current->storage->reset(keepAnonymousId);
        current->eventProperties->forget();
        if (optOut_)
            current->storage->setJSON(Key::optOut, true);
    }
    if (current->storageManager)
        current->storageManager->reset(keepAnonymousId, false);
    {
        std::lock_guard lock(flagCallReportedLock_);
        // Clearing the record makes the next read of each flag report "$feature_flag_called"
        // again.
        flagCallReported_.clear();
    }
    sessionManager_->resetSession();
    sessionManager_->dropApplicationLifecycleHooks();
    // Person and group properties for flags are cleared and the flags reloaded, so flags are
    // fetched for the reset identity.
    if (const auto& remote = current->remoteConfig) {
        remote->resetPersonPropertiesForFlags();
        remote->removeGroupPropertiesForFlags(std::nullopt);
        remote->reloadFeatureFlags();
    }
}

void BeaconSDK::optOut()
{
    const auto current = guard();
    if (!current)
        return;
    {
        std::lock_guard lock(optOutLock_);
        // The check and the set happen together under optOutLock_, so two concurrent opt-outs
        // write storage only once.
        if (optOut_)
            return;
        optOut_ = true;
        current->config->setOptOut(true);
        current->storage->setJSON(Key::optOut, true);
    }
    // setupLock_ is taken only after optOutLock_ is released, keeping the rule that it is never
    // taken inside another lock of this object.
    std::lock_guard lock(setupLock_);
    uninstallIntegrations();
}

void BeaconSDK::optIn()
{
    const auto current = guard();
    if (!current)
        return;
    {
        std::lock_guard lock(optOutLock_);
        if (!optOut_)
            return;
        optOut_ = false;
        current->config->setOptOut(false);
        current->storage->setJSON(Key::optOut, false);
    }
    std::lock_guard lock(setupLock_);
    // A close that came in between leaves nothing to install on.
    if (state() == current)
        installIntegrations(*current->config);
}

bool BeaconSDK::isOptOut()
{
    // Before setup the client reports itself as opted out, whatever is stored.
    if (!guard())
        return true;
    return optOut_;
}

void BeaconSDK::close()
{
    if (!guard())
        return;
    std::lock_guard lock(setupLock_);
    StatePtr closing;
    {
        std::lock_guard stateGuard(stateLock_);
        // Withdrawing the state under stateLock_ makes every later guard() return null, while
        // snapshots that were already taken stay usable.
        closing.swap(state_);
    }
    // Another close() that got setupLock_ first has already withdrawn the state.
    if (!closing)
        return;
    const auto& config = closing->config;
    // Frees the key, so a later setup with the same key registers it without the duplicate log.
    apiKeys().remove(config->apiKey());
    closing->queue->stop();
    closing->replayQueue->stop();
    // The manager is read from the configuration, not from the state. It is reset and detached, so
    // a later setup with this configuration builds a new one.
    if (const auto storageManager = config->storageManager()) {
        storageManager->reset(config->reuseAnonymousId(), false);
        config->setStorageManager(nullptr);
    }
    idleConfig_ = std::make_shared<BeaconConfig>("");
    if (closing->reachability)
        closing->reachability->stopMonitoring();
    {
        std::lock_guard flagGuard(flagCallReportedLock_);
        flagCallReported_.clear();
    }
    if (!sessionsHandledElsewhere())
        sessionManager_->updateSessionId(
            std::nullopt, std::nullopt, BeaconSessionManager::SessionIDChangeReason::sessionEnd);
    // Debug output is switched off; the next setup sets it again from its configuration.
    setDebugEnabled(false);
    uninstallIntegrations();
    // The queues, storage, remote configuration, monitor and context go with the
    // last holder of the closed state.
}

// MARK: capture pipeline

void BeaconSDK::capture(const std::string& event)
{
    capture(event, std::optional<Properties>());
}

void BeaconSDK::capture(const std::string& event, std::optional<Properties> properties)
{
    capture(event, std::move(properties), std::nullopt);
}

void BeaconSDK::capture(const std::string& event, std::optional<Properties> properties,
    std::optional<Properties> userProperties, std::optional<Properties> userPropertiesSetOnce,
    std::optional<Groups> groups)
{
    // guardSending drops the event before setup or while opted out. CaptureInput points at this
    // frame's arguments, which outlive the synchronous pipeline.
    if (const auto current = guardSending())
        captureWith(*current, event, std::nullopt, CaptureInput {.properties = &properties,
            .userProperties = &userProperties, .userPropertiesSetOnce = &userPropertiesSetOnce, .groups = &groups});
}

void BeaconSDK::capture(const std::string& event, const std::string& distinctId,
    std::optional<Properties> properties, std::optional<Properties> userProperties,
    std::optional<Properties> userPropertiesSetOnce, std::optional<Groups> groups, std::optional<Date> timestamp)
{
    // The caller's distinct id and timestamp replace the stored id and the current time.
    if (const auto current = guardSending())
        captureWith(*current, event, distinctId, CaptureInput {.properties = &properties,
            .userProperties = &userProperties, .userPropertiesSetOnce = &userPropertiesSetOnce, .groups = &groups,
            .timestamp = timestamp});
}

void BeaconSDK::captureJSON(const std::string& event, const json& properties)
{
    if (const auto current = guardSending())
        captureWith(*current, event, std::nullopt, CaptureInput {.jsonProperties = &properties});
}

void BeaconSDK::captureWith(
    const State& current, const std::string& event, const std::optional<std::string>& distinctId, CaptureInput input)
{
    // A static empty optional lets absent pointers be read through the same references as present
    // ones.
    static const std::optional<Properties> none;
    const auto& userProperties = input.userProperties ? *input.userProperties : none;
    const auto& userPropertiesSetOnce = input.userPropertiesSetOnce ? *input.userPropertiesSetOnce : none;
    // Groups count only when the pointer is set, the optional holds a value and the map is
    // non-empty.
    const bool withGroups = input.groups && *input.groups && !(*input.groups)->empty();

    if (!current.queue)
        return;
    // Replay snapshots carry no shared context; for them buildProperties puts distinct_id into the
    // properties instead.
    const bool appendSharedProps = event != "$snapshot";
    const Date time = input.timestamp.value_or(clock_->now());
    const std::string distinct = distinctId.value_or(distinctIdOf(current));
    // Called to mark the identity for person processing. The capture goes on whatever it returns;
    // with personProfiles set to never it only logs.
    if (!isEmpty(userProperties) || !isEmpty(userPropertiesSetOnce) || withGroups)
        requirePersonProcessing(
            current, "capture(_:distinctId:properties:userProperties:userPropertiesSetOnce:groups:timestamp:)");

    // Each entry point sets only one of the two inputs; JSON properties are checked first.
    const auto properties = input.jsonProperties ? sanitizeDictionary(*input.jsonProperties)
                                                 : sanitizeDictionary(input.properties ? *input.properties : none);
    const auto sanitizedUserProperties = sanitizeDictionary(userProperties);
    const auto sanitizedUserPropertiesSetOnce = sanitizeDictionary(userPropertiesSetOnce);
    auto built = buildProperties(current, distinct, properties, sanitizedUserProperties, sanitizedUserPropertiesSetOnce,
        withGroups ? **input.groups : std::optional<Groups>(), appendSharedProps, input.timestamp);
    // A null result means the before-send chain dropped the event, so nothing is queued and flag
    // properties are not updated.
    const auto toSend = buildEvent(current, event, distinct, std::move(built), time);
    if (!toSend)
        return;
    // Routed by the name of the event that came out of the before-send chain.
    if (toSend->event == "$snapshot") {
        if (!toSend->properties.contains("$session_id"))
            return;
        current.replayQueue->add(*toSend);
    } else {
        current.queue->add(*toSend);
    }
    // Runs only after the event is queued and receives the raw inputs; sanitising is repeated
    // inside.
    updatePersonPropertiesForFlags(current, userProperties, userPropertiesSetOnce);
}

void BeaconSDK::screen(const std::string& title, std::optional<Properties> properties)
{
    const auto current = guardSending();
    if (!current || !current->queue)
        return;
    // $screen_name is placed first, so the first-wins merge ignores a caller property of that
    // name.
    json screenProperties = {{"$screen_name", title}};
    if (const auto sanitized = sanitizeDictionary(properties))
        mergeFirstWins(screenProperties, *sanitized);
    const std::string distinct = distinctIdOf(*current);
    // buildProperties merges these last, so context keys with the same name take precedence over
    // them.
    auto built = buildProperties(
        *current, distinct, screenProperties, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt);
    if (const auto screenEvent = buildEvent(*current, "$screen", distinct, std::move(built), clock_->now()))
        current->queue->add(*screenEvent);
}

void BeaconSDK::alias(const std::string& alias)
{
    const auto current = guardSending();
    if (!current)
        return;
    // With personProfiles set to never no alias event is made; otherwise the identity is marked
    // for person processing first.
    if (!requirePersonProcessing(*current, "alias(_:)"))
        return;
    if (!current->queue)
        return;
    const std::string distinct = distinctIdOf(*current);
    auto built = buildProperties(
        *current, distinct, json {{"alias", alias}}, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt);
    if (const auto aliasEvent = buildEvent(*current, "$create_alias", distinct, std::move(built), clock_->now()))
        current->queue->add(*aliasEvent);
}

json BeaconSDK::dynamicContext()
{
    const auto current = state();
    return current ? dynamicContext(*current) : json::object();
}

json BeaconSDK::dynamicContext(const State& current)
{
    // Starts from the registered properties; $groups is added only when some groups are stored.
    json properties = current.eventProperties->registeredProperties();
    if (const auto groups = current.eventProperties->groups(); !groups.empty())
        properties["$groups"] = groups;
    if (current.remoteConfig) {
        if (const auto flags = current.remoteConfig->getCachedFeatureFlags(); flags && flags->is_object()) {
            json active = json::array();
            // Every cached flag becomes a $feature/<key> property, and only a value that is
            // exactly false is left out of the active list. Example: {"a":true,"b":false,"c":"v"}
            // gives $feature/a, $feature/b and $feature/c, with active ["a","c"].
            for (const auto& [key, value] : flags->items()) {
                properties["$feature/" + key] = value;
                if (!(value.is_boolean() && !value.get<bool>()))
                    active.push_back(key);
            }
            // An empty active list is not added at all.
            if (!active.empty())
                properties["$active_feature_flags"] = std::move(active);
        }
    }
    return properties;
}

bool BeaconSDK::hasPersonProcessing()
{
    const auto current = state();
    return current && hasPersonProcessing(*current);
}

bool BeaconSDK::hasPersonProcessing(const State& current)
{
    switch (current.config->personProfiles()) {
    case BeaconPersonProfiles::never:
        return false;
    case BeaconPersonProfiles::always:
        return true;
    case BeaconPersonProfiles::whenIdentified:
        break;
    }
    const auto& storageManager = current.storageManager;
    // Under whenIdentified, a missing storage manager counts as processing.
    if (!storageManager)
        return true;
    // Identified users, and identities marked by requirePersonProcessing(), get profiles.
    return storageManager->isIdentified() || storageManager->isPersonProcessing();
}

bool BeaconSDK::requirePersonProcessing(std::string_view functionName)
{
    const auto current = state();
    return current && requirePersonProcessing(*current, functionName);
}

bool BeaconSDK::requirePersonProcessing(const State& current, std::string_view functionName)
{
    // Only never refuses; always and whenIdentified both mark the identity as processing.
    if (current.config->personProfiles() == BeaconPersonProfiles::never) {
        beaconLog(std::string(functionName)
            + " was called, but `personProfiles` is set to `never`. This call will be ignored.");
        return false;
    }
    if (current.storageManager)
        current.storageManager->setPersonProcessing(true);
    return true;
}

json BeaconSDK::buildProperties(const std::string& distinctId, const std::optional<json>& properties,
    const std::optional<json>& userProperties, const std::optional<json>& userPropertiesSetOnce,
    const std::optional<Groups>& groups, bool appendSharedProps, std::optional<Date> timestamp)
{
    const auto current = state();
    if (!current)
        return json::object();
    return buildProperties(
        *current, distinctId, properties, userProperties, userPropertiesSetOnce, groups, appendSharedProps, timestamp);
}

json BeaconSDK::buildProperties(const State& current, const std::string& distinctId,
    const std::optional<json>& properties, const std::optional<json>& userProperties,
    const std::optional<json>& userPropertiesSetOnce, const std::optional<Groups>& groups, bool appendSharedProps,
    std::optional<Date> timestamp)
{
    // Each merge keeps what is already there, so the client's own keys win over the
    // caller's properties of the same name.
    json merged = json::object();
    if (appendSharedProps) {
        if (current.context) {
            mergeFirstWins(merged, current.context->theStaticContext());
            mergeFirstWins(merged, current.context->dynamicContext());
        }
        mergeFirstWins(merged, dynamicContext(current));
        // $set and $set_once are assigned, not merged, so they replace any key of that name from
        // the context.
        if (userProperties)
            merged["$set"] = *userProperties;
        if (userPropertiesSetOnce)
            merged["$set_once"] = *userPropertiesSetOnce;
        if (groups) {
            // What dynamicContext put there is already the stored groups.
            json stored = json::object();
            // Stored groups win: stored {"company":"a"} with passed {"company":"b","team":"t"}
            // gives {"company":"a","team":"t"}.
            if (const auto found = merged.find("$groups"); found != merged.end() && found->is_object())
                stored = *found;
            for (const auto& [type, key] : *groups)
                if (!stored.contains(type))
                    stored[type] = key;
            merged["$groups"] = std::move(stored);
        }
        if (current.storageManager)
            merged["$is_identified"] = current.storageManager->isIdentified();
        // Computed for each event from the current configuration and identity.
        merged["$process_person_profile"] = hasPersonProcessing(current);
    }
    // SDK info is added to snapshots too, even though they skip the shared block above.
    if (current.context)
        mergeFirstWins(merged, current.context->theSdkInfo());

    // The manager is asked for the session id at the event's own timestamp unless the caller gives
    // a non-empty one. A caller value of "" is overridden, because the manager's id is merged
    // first and wins.
    if (!holdsNonEmptyText(properties, "$session_id")) {
        if (const auto sessionId = sessionManager_->getSessionId(timestamp.value_or(clock_->now()), false))
            merged["$session_id"] = *sessionId;
    }
    // Only events without shared properties get distinct_id here, and a non-empty caller value is
    // left for the merge below.
    if (!appendSharedProps && !holdsNonEmptyText(properties, "distinct_id"))
        merged["distinct_id"] = distinctId;
    // Caller properties come last and only fill keys that are still missing.
    if (properties)
        mergeFirstWins(merged, *properties);
    return merged;
}

BeaconEventPtr BeaconSDK::buildEvent(
    const std::string& event, const std::string& distinctId, json properties, Date timestamp)
{
    const auto current = state();
    if (!current)
        return nullptr;
    return buildEvent(*current, event, distinctId, std::move(properties), timestamp);
}

BeaconEventPtr BeaconSDK::buildEvent(
    const State& current, const std::string& event, const std::string& distinctId, json properties, Date timestamp)
{
    // The configured sanitiser, if any, sees the fully merged properties before the event is
    // built.
    if (const auto sanitizer = current.config->propertiesSanitizer())
        properties = sanitizer->sanitize(std::move(properties));
    // UUIDs come from one process-wide time-based generator.
    const auto uuid = TimeBasedEpochGenerator::shared().nextUUID();
    auto built = std::make_shared<BeaconEvent>(event, distinctId, std::move(properties), timestamp, uuid);
    // The before-send chain may return a changed event, possibly under another name, or null to
    // drop it.
    auto result = current.config->beforeSend()(std::move(built));
    if (!result) {
        std::string line = "Beacon event " + event + " was dropped";
        // An index below the size of the built-in name table marks a built-in event, and dropping
        // one of those adds the warning.
        if (BeaconEvent::builtInEventIndex(event) < static_cast<int>(BeaconEvent::builtInEventNames.size()))
            line += ". This can cause unexpected behavior.";
        beaconLog(line);
        return nullptr;
    }
    return result;
}

void BeaconSDK::updatePersonPropertiesForFlags(
    const std::optional<Properties>& userProperties, const std::optional<Properties>& userPropertiesSetOnce)
{
    const auto current = state();
    if (current)
        updatePersonPropertiesForFlags(*current, userProperties, userPropertiesSetOnce);
}

void BeaconSDK::updatePersonPropertiesForFlags(const State& current, const std::optional<Properties>& userProperties,
    const std::optional<Properties>& userPropertiesSetOnce)
{
    // Nothing to do when both inputs are absent or empty.
    if (isEmpty(userProperties) && isEmpty(userPropertiesSetOnce))
        return;
    // Set-once values only fill keys the set values lack: {"plan":"pro"} with set-once
    // {"plan":"free","signup":"x"} gives {"plan":"pro","signup":"x"}.
    json merged = sanitizeDictionary(userProperties).value_or(json::object());
    if (const auto setOnce = sanitizeDictionary(userPropertiesSetOnce))
        mergeFirstWins(merged, *setOnce);
    // If sanitising leaves nothing, or there is no remote configuration, no merge happens.
    if (merged.empty() || !current.remoteConfig)
        return;
    current.remoteConfig->mergePersonPropertiesForFlags(merged);
}

} // namespace beacon
