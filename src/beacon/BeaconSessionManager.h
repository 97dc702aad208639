#pragma once

#include "beacon/AppLifecyclePublishing.h"
#include "beacon/RegistrationToken.h"

#include "platform/Clock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace beacon {

class BeaconConfig;

// Holds the current session id and decides when a session starts, times out,
// reaches its maximum length or ends. Events ask it for the id with their own
// timestamp; the app's foreground and background moments touch the session.
class BeaconSessionManager : public std::enable_shared_from_this<BeaconSessionManager> {
public:
    enum class SessionIDChangeReason {
        sessionIdEmpty,
        sessionStart,
        sessionEnd,
        sessionReset,
        sessionTimeout,
        sessionPastMaximumLength,
        customSessionId,
    };
    static std::string_view rawValue(SessionIDChangeReason reason);
    static std::optional<SessionIDChangeReason> reasonFromRawValue(std::string_view rawValue);
    static std::string_view caseName(SessionIDChangeReason reason);

    using Time = platform::Clock::WallTime;
    using PublisherProvider = std::function<std::shared_ptr<AppLifecyclePublishing>()>;

    // Inactivity limit and maximum session length, in seconds.
    static constexpr double sessionActivityThreshold = 1800;
    static constexpr double sessionMaxLengthThreshold = 86400;

    // `clock` gives "now" for the operations that take no time; `publisher` the
    // lifecycle publisher to follow (DI::main()'s when empty).
    explicit BeaconSessionManager(
        std::shared_ptr<platform::Clock> clock = platform::systemClock(), PublisherProvider publisher = {});
    ~BeaconSessionManager();
    BeaconSessionManager(const BeaconSessionManager&) = delete;
    BeaconSessionManager& operator=(const BeaconSessionManager&) = delete;

    // The session manager of BeaconSDK::shared().
    static std::shared_ptr<BeaconSessionManager> shared();

    void setConfig(std::shared_ptr<BeaconConfig> config);
    std::shared_ptr<BeaconConfig> config() const;

    // Sets the given id (any text, an empty one too) with reason customSessionId.
    void setSessionId(const std::string& sessionId);
    // The id for an event at `at`; unless readOnly, may start, rotate or clear it.
    std::optional<std::string> getSessionId(Time at, bool readOnly);
    void startSession(const std::function<void()>& completion = {});
    void resetSession();
    void touchSession();
    std::optional<std::string> rotateSession(bool force, Time at, SessionIDChangeReason reason);
    // The one writer of the session state.
    void updateSessionId(std::optional<std::string> sessionId, std::optional<Time> at, SessionIDChangeReason reason);

    // Follows the became-active and entered-background moments, replacing earlier
    // registrations.
    void registerApplicationLifecycleHooks();
    // Drops the three lifecycle registrations; no moment reaches the manager until
    // the hooks are registered again.
    void dropApplicationLifecycleHooks();

    bool isAppInBackground() const;
    // Seconds since 1970 of the start and the last activity of the current id.
    std::optional<double> sessionStartTimestamp() const;
    std::optional<double> sessionActivityTimestamp() const;

private:
    struct Snapshot {
        std::optional<std::string> sessionId;
        std::optional<double> activity;
        std::optional<double> start;
        bool inBackground = true;
    };
    Snapshot snapshot() const;
    std::string newSessionId() const;
    void didBecomeActive();
    void didEnterBackground();

    std::shared_ptr<platform::Clock> clock_;
    PublisherProvider publisher_;

    mutable std::mutex configLock_;
    std::shared_ptr<BeaconConfig> config_;

    mutable std::mutex sessionLock_;
    std::optional<std::string> sessionId_;
    std::optional<double> sessionStartTimestamp_;
    std::optional<double> sessionActivityTimestamp_;
    bool isAppInBackground_ = true;

    std::mutex tokensLock_;
    RegistrationTokenPtr didBecomeActiveToken_;
    RegistrationTokenPtr didEnterBackgroundToken_;
    // Cleared with the other two; nothing fills it.
    RegistrationTokenPtr applicationEventToken_;
};

} // namespace beacon
