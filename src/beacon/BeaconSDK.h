#pragma once

#include "beacon/AppLifecyclePublishing.h"
#include "beacon/BeaconAPIDateFormatter.h"
#include "beacon/BeaconConfig.h"
#include "beacon/BeaconEvent.h"
#include "beacon/BeaconFeatureFlagResult.h"
#include "beacon/BeaconIntegration.h"
#include "beacon/HttpClient.h"
#include "beacon/PropertyValue.h"

#include "platform/Clock.h"
#include "platform/MainExecutor.h"
#include "platform/NotificationCenter.h"
#include "platform/ReachabilitySource.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace beacon {

class BeaconApi;
class BeaconContext;
class BeaconQueue;
class BeaconRemoteConfig;
class BeaconSessionManager;
class BeaconStorage;
class BeaconStorageManager;
class Reachability;

// The analytics client's one public object. The app configures the process-wide
// instance once with setup() and reports events with capture(); everything else of
// the client is built, owned and torn down here.
//
// Every operation may be called from any thread. What setup builds is published as
// one immutable state once it is complete and withdrawn as a whole by close(), so a
// capture racing setup or close sees either the whole client or none of it.
class BeaconSDK : public std::enable_shared_from_this<BeaconSDK> {
    struct PrivateKey {
        explicit PrivateKey() = default;
    };

public:
    using Groups = std::map<std::string, std::string>;
    using IntegrationsProvider = std::function<std::vector<std::shared_ptr<BeaconIntegration>>(const BeaconConfig&)>;

    // How setup reaches the platform; empty members are the real ones.
    struct Services {
        // Transport of the HTTP interface (libcurl).
        std::shared_ptr<HttpClient> httpClient;
        // Request time-out of the HTTP interface.
        std::chrono::milliseconds requestTimeout{10'000};
        // Makes the source of the reachability monitor (the kernel's link state);
        // returning null leaves the client without a monitor.
        std::function<std::shared_ptr<platform::ReachabilitySource>()> reachabilitySource;
        // The main thread's loop (DI::main()'s).
        std::shared_ptr<platform::MainExecutor> mainExecutor;
        std::shared_ptr<platform::NotificationCenter> notificationCenter;
        // Event times and sessions.
        std::shared_ptr<platform::Clock> clock;
        // Lifecycle moments for the session manager (DI::main()'s).
        std::shared_ptr<AppLifecyclePublishing> lifecyclePublisher;
        // The integrations a configuration asks for, in installation order.
        IntegrationsProvider integrations;
    };

    static constexpr std::string_view didStartNotification = "BeaconDidStart";
    static constexpr std::string_view didReceiveFeatureFlags = "BeaconDidReceiveFeatureFlags";

    // The process-wide client: created on first use with an empty API key, inactive
    // until setup(); never destroyed, so it outlives every worker thread at exit.
    static BeaconSDK& shared();
    // A new client set up with `config`.
    static std::shared_ptr<BeaconSDK> with(std::shared_ptr<BeaconConfig> config);
    static std::shared_ptr<BeaconSDK> with(std::shared_ptr<BeaconConfig> config, Services services);

    BeaconSDK(PrivateKey, std::shared_ptr<BeaconConfig> config, Services services);
    ~BeaconSDK();
    BeaconSDK(const BeaconSDK&) = delete;
    BeaconSDK& operator=(const BeaconSDK&) = delete;

    // Turns diagnostics on or off; only once set up.
    void debug(bool enabled = true);
    // Activates the client once. A second call while active only logs.
    void setup(std::shared_ptr<BeaconConfig> config);
    // The same with a new configuration of this key and host, every other setting
    // at its default.
    void setup(const std::string& apiKey, std::string_view host);

    std::string getDistinctId();
    std::string getAnonymousId();
    // Never starts or rotates a session.
    std::optional<std::string> getSessionId();
    void startSession();
    void endSession();
    void flush();
    // Forgets the identity, flags and session (a stored opt-out stays).
    void reset();
    void optIn();
    void optOut();
    bool isOptOut();
    void close();
    bool isEnabled() const;

    // Reports an event. Never blocks on the network and never fails towards the
    // caller; before setup or while opted out the event is dropped.
    void capture(const std::string& event);
    void capture(const std::string& event, std::optional<Properties> properties);
    // The same with properties that are already JSON (an object).
    template <class Json>
        requires std::same_as<std::remove_cvref_t<Json>, nlohmann::json>
    void capture(const std::string& event, Json&& properties)
    {
        captureJSON(event, properties);
    }
    void capture(const std::string& event, std::optional<Properties> properties,
        std::optional<Properties> userProperties, std::optional<Properties> userPropertiesSetOnce = std::nullopt,
        std::optional<Groups> groups = std::nullopt);
    void capture(const std::string& event, const std::string& distinctId, std::optional<Properties> properties,
        std::optional<Properties> userProperties, std::optional<Properties> userPropertiesSetOnce,
        std::optional<Groups> groups, std::optional<Date> timestamp = std::nullopt);

    void screen(const std::string& title, std::optional<Properties> properties = std::nullopt);
    void alias(const std::string& alias);

    // Properties attached to every event until unregistered (stored).
    void registerProperties(const std::optional<Properties>& properties);
    void unregisterProperties(const std::string& key);
    // Switches from the anonymous id to `distinctId` once; afterwards the same id
    // with person properties sends "$set" (a repeat of the last one is ignored).
    void identify(const std::string& distinctId, const std::optional<Properties>& userProperties = std::nullopt,
        const std::optional<Properties>& userPropertiesSetOnce = std::nullopt);
    void setPersonProperties(const std::optional<Properties>& userPropertiesToSet,
        const std::optional<Properties>& userPropertiesToSetOnce = std::nullopt);
    void group(const std::string& type, const std::string& key,
        const std::optional<Properties>& groupProperties = std::nullopt);

    // Feature flags. Reads answer from the cache, never from the network; the
    // first read of each value is reported as "$feature_flag_called" unless
    // `sendFeatureFlagEvent` (else the configuration) says otherwise.
    std::optional<BeaconFeatureFlagResult> getFeatureFlagResult(
        const std::string& key, std::optional<bool> sendFeatureFlagEvent = std::nullopt);
    // The variant, else whether the flag is on; nothing for an unknown flag.
    std::optional<FeatureFlagValue> getFeatureFlag(
        const std::string& key, std::optional<bool> sendFeatureFlagEvent = std::nullopt);
    bool isFeatureEnabled(const std::string& key, std::optional<bool> sendFeatureFlagEvent = std::nullopt);
    // Never reported.
    std::optional<nlohmann::json> getFeatureFlagPayload(const std::string& key);
    void reloadFeatureFlags();
    // `callback` runs once the load has finished, successful or not.
    void reloadFeatureFlags(std::function<void()> callback);
    // Person and group properties that flag requests carry.
    void setPersonPropertiesForFlags(const std::optional<Properties>& properties, bool reloadFeatureFlags = true);
    void resetPersonPropertiesForFlags(bool reloadFeatureFlags = true);
    void setGroupPropertiesForFlags(
        const std::string& groupType, const std::optional<Properties>& properties, bool reloadFeatureFlags = true);
    void resetGroupPropertiesForFlags(bool reloadFeatureFlags = true);
    void resetGroupPropertiesForFlags(const std::string& groupType, bool reloadFeatureFlags = true);

    // Merges group type -> key into the stored groups (reloading flags when one
    // changed) and returns the result.
    Groups groups(const Groups& newGroups);
    void groupIdentify(
        const std::string& type, const std::string& key, const std::optional<nlohmann::json>& groupProperties);
    void updateGroupPropertiesForFlags(const std::string& groupType, const std::optional<nlohmann::json>& properties);

    // The pieces of the pipeline, shared with identity, groups and flag access.
    nlohmann::json dynamicContext();
    bool hasPersonProcessing();
    bool requirePersonProcessing(std::string_view functionName);
    nlohmann::json buildProperties(const std::string& distinctId, const std::optional<nlohmann::json>& properties,
        const std::optional<nlohmann::json>& userProperties, const std::optional<nlohmann::json>& userPropertiesSetOnce,
        const std::optional<Groups>& groups, bool appendSharedProps, std::optional<Date> timestamp);
    BeaconEventPtr buildEvent(
        const std::string& event, const std::string& distinctId, nlohmann::json properties, Date timestamp);
    void updatePersonPropertiesForFlags(
        const std::optional<Properties>& userProperties, const std::optional<Properties>& userPropertiesSetOnce);

    // The session manager, for the whole life of this object.
    const std::shared_ptr<BeaconSessionManager>& sessionManager() const { return sessionManager_; }
    // What setup built; null while not set up.
    std::shared_ptr<BeaconConfig> config() const;
    std::shared_ptr<BeaconStorage> storage() const;
    std::shared_ptr<BeaconRemoteConfig> remoteConfig() const;
    std::shared_ptr<BeaconContext> context() const;
    std::shared_ptr<BeaconQueue> queue() const;
    std::shared_ptr<BeaconQueue> replayQueue() const;
    std::shared_ptr<Reachability> reachability() const;
    std::vector<std::shared_ptr<BeaconIntegration>> installedIntegrations() const;

private:
    struct State;
    using StatePtr = std::shared_ptr<const State>;

    StatePtr state() const;
    // The guard every public operation runs first: the state, or null after the
    // diagnostic.
    StatePtr guard() const;
    // The guard plus the opt-out test of the operations that send events.
    StatePtr guardSending() const;

    void setupLocked(std::shared_ptr<BeaconConfig> config);
    void buildAndStart(const std::shared_ptr<BeaconConfig>& config);
    void installIntegrations(const BeaconConfig& config);
    void uninstallIntegrations();
    nlohmann::json defaultPersonProperties(const BeaconConfig& config);
    // Marks setup as running (with its context once built) or as over.
    void setSetupProgress(bool running, std::shared_ptr<BeaconContext> context = nullptr);
    void captureJSON(const std::string& event, const nlohmann::json& properties);
    // What one capture call hands the pipeline; pointers to the caller's arguments.
    struct CaptureInput {
        const std::optional<Properties>* properties = nullptr;
        const nlohmann::json* jsonProperties = nullptr;
        const std::optional<Properties>* userProperties = nullptr;
        const std::optional<Properties>* userPropertiesSetOnce = nullptr;
        const std::optional<Groups>* groups = nullptr;
        std::optional<Date> timestamp;
    };
    void captureWith(const State& state, const std::string& event, const std::optional<std::string>& distinctId,
        CaptureInput input);
    nlohmann::json dynamicContext(const State& state);
    bool hasPersonProcessing(const State& state);
    bool requirePersonProcessing(const State& state, std::string_view functionName);
    nlohmann::json buildProperties(const State& state, const std::string& distinctId,
        const std::optional<nlohmann::json>& properties, const std::optional<nlohmann::json>& userProperties,
        const std::optional<nlohmann::json>& userPropertiesSetOnce, const std::optional<Groups>& groups,
        bool appendSharedProps, std::optional<Date> timestamp);
    BeaconEventPtr buildEvent(const State& state, const std::string& event, const std::string& distinctId,
        nlohmann::json properties, Date timestamp);
    void updatePersonPropertiesForFlags(const State& state, const std::optional<Properties>& userProperties,
        const std::optional<Properties>& userPropertiesSetOnce);
    std::string distinctIdOf(const State& state);
    void resetGroupPropertiesForFlagsWorker(const std::optional<std::string>& groupType, bool reloadFeatureFlags);
    std::optional<BeaconFeatureFlagResult> featureFlagResult(
        const std::string& key, std::optional<bool> sendFeatureFlagEvent);
    std::optional<FeatureFlagValue> featureFlagValue(const std::string& key, std::optional<bool> sendFeatureFlagEvent);
    bool featureFlagEnabled(const std::string& key, std::optional<bool> sendFeatureFlagEvent);
    void reportFeatureFlagCalled(const std::string& key, const std::optional<FeatureFlagValue>& value);
    // Sends "$set" unless refused or a repeat of the last one (then false).
    bool sendSetOnce(const std::string& fingerprint, const std::string& distinctId,
        const std::optional<Properties>& userProperties, const std::optional<Properties>& userPropertiesSetOnce);

    Services services_;
    std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<platform::MainExecutor> mainExecutor_;
    std::shared_ptr<platform::NotificationCenter> notificationCenter_;

    // The configuration before setup and after close.
    std::shared_ptr<BeaconConfig> idleConfig_;

    mutable std::mutex stateLock_;
    StatePtr state_;
    // The context of a setup that is still running: flag requests made from setup's
    // later steps carry its person properties before the state is published.
    bool settingUp_ = false;
    std::shared_ptr<BeaconContext> setupContext_;

    // Serialises setup, close and the integration changes of opt-in and opt-out;
    // never taken inside another lock of this object.
    std::mutex setupLock_;
    // The live opt-out state; read without a lock.
    std::atomic<bool> optOut_ {false};
    std::mutex optOutLock_;
    std::mutex groupsLock_;
    std::mutex flagCallReportedLock_;
    std::map<std::string, std::vector<std::optional<nlohmann::json>>> flagCallReported_;
    std::mutex personPropsLock_;
    std::mutex cachedPersonPropertiesLock_;
    std::optional<std::string> cachedPersonPropertiesHash_;

    mutable std::mutex integrationsLock_;
    std::vector<std::shared_ptr<BeaconIntegration>> installedIntegrations_;

    std::shared_ptr<BeaconSessionManager> sessionManager_;
};

} // namespace beacon
