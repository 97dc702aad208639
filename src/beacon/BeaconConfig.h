#pragma once

#include "beacon/BeaconEnvironment.h"
#include "beacon/BeaconEvent.h"
#include "beacon/BeaconPersonProfiles.h"
#include "beacon/BeaconPropertiesSanitizer.h"
#include "beacon/BeaconSurveysConfig.h"
#include "beacon/BoxedBeforeSendBlock.h"
#include "beacon/ReadWriteLock.h"
#include "beacon/UrlSessionConfiguration.h"
#include "platform/Uuid.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace beacon {

class BeaconIntegration;
class BeaconStorageManager;

// Applies `functions` in order; once one returns nullptr the event stays dropped and
// the later ones are not called. An empty list passes the event through.
BeaconEventPtr runBeforeSendChain(BeaconEventPtr event, const std::vector<BeforeSendBlock>& functions);

// The one settings object of the analytics client, shared by reference
// (std::shared_ptr) by every component. Each setting is read and written through
// its accessor pair; every accessor is safe from any thread, and a change made
// after setup is seen by later reads.
class BeaconConfig {
public:
    // Uploads only over Wi-Fi (wifi), or over any connection (the other two alike).
    enum class BeaconDataMode : std::int64_t {
        wifi = 0,
        cellular = 1,
        any = 2,
    };
    static std::optional<BeaconDataMode> dataModeFromRawValue(std::int64_t rawValue);

    // The analytics service's hosts (reserved names that never resolve).
    static constexpr std::string_view usIngestionHost = "https://us.i.beacon.example";
    static constexpr std::string_view euIngestionHost = "https://eu.i.beacon.example";
    static constexpr std::string_view usAssetsHost = "https://us-assets.i.beacon.example";
    static constexpr std::string_view euAssetsHost = "https://eu-assets.i.beacon.example";
    // Used whenever no usable host is given.
    static constexpr std::string_view defaultHost = usIngestionHost;

    // Every setting at its default; the host is defaultHost.
    explicit BeaconConfig(std::string apiKey);
    // The host is `host` when it parses as an absolute URL (kept exactly as given),
    // else defaultHost.
    BeaconConfig(std::string apiKey, std::string_view host);
    BeaconConfig(const BeaconConfig&) = delete;
    BeaconConfig& operator=(const BeaconConfig&) = delete;

    // Fixed at construction.
    const std::string& host() const { return host_; }
    const std::string& apiKey() const { return apiKey_; }

    // The queue's numbers. A value outside its range gives way to the default, so that no NaN, infinity,
    // zero, negative or absurdly large number reaches a timer or a count.
    static constexpr std::int64_t defaultFlushAt = 20;
    static constexpr std::int64_t defaultMaxQueueSize = 1000;
    static constexpr std::int64_t defaultMaxBatchSize = 50;
    static constexpr std::int64_t minCount = 1;
    static constexpr std::int64_t maxCount = 1'000'000;
    static constexpr double defaultFlushIntervalSeconds = 30.0;
    static constexpr double minFlushIntervalSeconds = 0.1;
    static constexpr double maxFlushIntervalSeconds = 24 * 60 * 60;

    std::int64_t flushAt() const { return flushAt_; }
    void setFlushAt(std::int64_t value) { flushAt_ = countOrDefault(value, defaultFlushAt); }
    std::int64_t maxQueueSize() const { return maxQueueSize_; }
    void setMaxQueueSize(std::int64_t value) { maxQueueSize_ = countOrDefault(value, defaultMaxQueueSize); }
    std::int64_t maxBatchSize() const { return maxBatchSize_; }
    void setMaxBatchSize(std::int64_t value) { maxBatchSize_ = countOrDefault(value, defaultMaxBatchSize); }
    double flushIntervalSeconds() const { return flushIntervalSeconds_; }
    void setFlushIntervalSeconds(double value)
    {
        // Written so that NaN fails the test too.
        const bool inRange = value >= minFlushIntervalSeconds && value <= maxFlushIntervalSeconds;
        flushIntervalSeconds_ = inRange ? value : defaultFlushIntervalSeconds;
    }
    // Stored unchecked, as an integer setter would; every value other than wifi acts like any.
    BeaconDataMode dataMode() const { return dataMode_; }
    void setDataMode(BeaconDataMode value) { dataMode_ = value; }
    bool sendFeatureFlagEvent() const { return sendFeatureFlagEvent_; }
    void setSendFeatureFlagEvent(bool value) { sendFeatureFlagEvent_ = value; }
    bool preloadFeatureFlags() const { return preloadFeatureFlags_; }
    void setPreloadFeatureFlags(bool value) { preloadFeatureFlags_ = value; }
    bool remoteConfig() const { return remoteConfig_; }
    void setRemoteConfig(bool value) { remoteConfig_ = value; }
    bool captureApplicationLifecycleEvents() const { return captureApplicationLifecycleEvents_; }
    void setCaptureApplicationLifecycleEvents(bool value) { captureApplicationLifecycleEvents_ = value; }
    bool captureScreenViews() const { return captureScreenViews_; }
    void setCaptureScreenViews(bool value) { captureScreenViews_ = value; }
    bool enableSwizzling() const { return enableSwizzling_; }
    void setEnableSwizzling(bool value) { enableSwizzling_ = value; }
    bool debug() const { return debug_; }
    void setDebug(bool value) { debug_ = value; }
    bool optOut() const { return optOut_; }
    void setOptOut(bool value) { optOut_ = value; }

    // Applied to every newly made anonymous id; the default returns its argument.
    using AnonymousIdFunction = std::function<platform::Uuid(platform::Uuid)>;
    static platform::Uuid defaultGetAnonymousId(platform::Uuid uuid) { return uuid; }
    AnonymousIdFunction getAnonymousId() const { return getAnonymousId_.value(); }
    void setGetAnonymousId(AnonymousIdFunction function);

    bool reuseAnonymousId() const { return reuseAnonymousId_; }
    void setReuseAnonymousId(bool value) { reuseAnonymousId_ = value; }
    std::shared_ptr<BeaconPropertiesSanitizer> propertiesSanitizer() const { return propertiesSanitizer_.value(); }
    void setPropertiesSanitizer(std::shared_ptr<BeaconPropertiesSanitizer> value) { propertiesSanitizer_.setValue(std::move(value)); }
    BeaconPersonProfiles personProfiles() const { return personProfiles_; }
    void setPersonProfiles(BeaconPersonProfiles value) { personProfiles_ = value; }
    bool setDefaultPersonProperties() const { return setDefaultPersonProperties_; }
    void setSetDefaultPersonProperties(bool value) { setDefaultPersonProperties_ = value; }

    std::optional<std::vector<std::string>> evaluationContexts() const { return evaluationContexts_.value(); }
    void setEvaluationContexts(std::optional<std::vector<std::string>> value) { evaluationContexts_.setValue(std::move(value)); }
    // Deprecated alias of evaluationContexts; writing a list says so while debugging.
    std::optional<std::vector<std::string>> evaluationEnvironments() const { return evaluationContexts(); }
    void setEvaluationEnvironments(std::optional<std::vector<std::string>> value);

    std::optional<std::string> appGroupIdentifier() const { return appGroupIdentifier_.value(); }
    void setAppGroupIdentifier(std::optional<std::string> value) { appGroupIdentifier_.setValue(std::move(value)); }
    std::string snapshotEndpoint() const { return snapshotEndpoint_.value(); }
    void setSnapshotEndpoint(std::string value) { snapshotEndpoint_.setValue(std::move(value)); }
    bool surveys() const { return surveys_; }
    void setSurveys(bool value) { surveys_ = value; }
    std::shared_ptr<BeaconSurveysConfig> surveysConfig() const { return surveysConfig_.value(); }
    void setSurveysConfig(std::shared_ptr<BeaconSurveysConfig> value) { surveysConfig_.setValue(std::move(value)); }
    std::shared_ptr<UrlSessionConfiguration> urlSessionConfiguration() const { return urlSessionConfiguration_.value(); }
    void setUrlSessionConfiguration(std::shared_ptr<UrlSessionConfiguration> value) { urlSessionConfiguration_.setValue(std::move(value)); }
    bool disableReachabilityForTesting() const { return disableReachabilityForTesting_; }
    void setDisableReachabilityForTesting(bool value) { disableReachabilityForTesting_ = value; }
    bool disableQueueTimerForTesting() const { return disableQueueTimerForTesting_; }
    void setDisableQueueTimerForTesting(bool value) { disableQueueTimerForTesting_ = value; }
    std::shared_ptr<BeaconStorageManager> storageManager() const { return storageManager_.value(); }
    void setStorageManager(std::shared_ptr<BeaconStorageManager> value) { storageManager_.setValue(std::move(value)); }

    // Where storage lives; the running process's unless replaced (tests point it at
    // a folder of their own).
    BeaconEnvironment environment() const;
    void setEnvironment(BeaconEnvironment environment);

    // New integrations on each call, in installation order: screen views (when
    // captured), then the application lifecycle (when captured).
    std::vector<std::shared_ptr<BeaconIntegration>> getIntegrations() const;

    // Each form replaces the whole chain.
    void setBeforeSend(std::vector<BeforeSendBlock> functions);
    void setBeforeSend(std::initializer_list<BeforeSendBlock> functions);
    template <class... F>
        requires(sizeof...(F) >= 1 && (std::is_convertible_v<F, BeforeSendBlock> && ...))
    void setBeforeSend(F&&... functions)
    {
        setBeforeSend(std::vector<BeforeSendBlock>{BeforeSendBlock(std::forward<F>(functions))...});
    }
    void setBeforeSend(const std::vector<std::shared_ptr<BoxedBeforeSendBlock>>& boxed);
    // The chain as one function (read by the event builder).
    BeforeSendBlock beforeSend() const { return beforeSend_.value(); }

private:
    static constexpr std::int64_t countOrDefault(std::int64_t value, std::int64_t fallback)
    {
        return value >= minCount && value <= maxCount ? value : fallback;
    }

    std::string host_;
    std::string apiKey_;
    std::atomic<std::int64_t> flushAt_{defaultFlushAt};
    std::atomic<std::int64_t> maxQueueSize_{defaultMaxQueueSize};
    std::atomic<std::int64_t> maxBatchSize_{defaultMaxBatchSize};
    std::atomic<double> flushIntervalSeconds_{defaultFlushIntervalSeconds};
    std::atomic<BeaconDataMode> dataMode_{BeaconDataMode::any};
    std::atomic<bool> sendFeatureFlagEvent_{true};
    std::atomic<bool> preloadFeatureFlags_{true};
    std::atomic<bool> remoteConfig_{true};
    std::atomic<bool> captureApplicationLifecycleEvents_{true};
    std::atomic<bool> captureScreenViews_{true};
    std::atomic<bool> enableSwizzling_{true};
    std::atomic<bool> debug_{false};
    std::atomic<bool> optOut_{false};
    ReadWriteLock<AnonymousIdFunction> getAnonymousId_{AnonymousIdFunction(&BeaconConfig::defaultGetAnonymousId)};
    std::atomic<bool> reuseAnonymousId_{false};
    ReadWriteLock<std::shared_ptr<BeaconPropertiesSanitizer>> propertiesSanitizer_;
    std::atomic<BeaconPersonProfiles> personProfiles_{BeaconPersonProfiles::whenIdentified};
    std::atomic<bool> setDefaultPersonProperties_{true};
    ReadWriteLock<std::optional<std::vector<std::string>>> evaluationContexts_;
    ReadWriteLock<std::optional<std::string>> appGroupIdentifier_;
    ReadWriteLock<std::string> snapshotEndpoint_{"/s/"};
    std::atomic<bool> surveys_{true};
    ReadWriteLock<std::shared_ptr<BeaconSurveysConfig>> surveysConfig_{std::make_shared<BeaconSurveysConfig>()};
    ReadWriteLock<std::shared_ptr<UrlSessionConfiguration>> urlSessionConfiguration_;
    std::atomic<bool> disableReachabilityForTesting_{false};
    std::atomic<bool> disableQueueTimerForTesting_{false};
    ReadWriteLock<std::shared_ptr<BeaconStorageManager>> storageManager_;
    ReadWriteLock<std::optional<BeaconEnvironment>> environment_;
    ReadWriteLock<BeforeSendBlock> beforeSend_{BeforeSendBlock([](BeaconEventPtr event) { return event; })};
};

} // namespace beacon
