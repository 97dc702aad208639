/*
 * Keeps the session id and its start and last-activity times under one lock, and every change goes
 * through updateSessionId, which stamps both times with the same instant. getSessionId and
 * touchSession read a snapshot first and then decide what to do. A missing id in the foreground is
 * created. An id idle past 1800 seconds or older than 86400 seconds is rotated in the foreground
 * or cleared in the background. Lifecycle callbacks, held through a weak pointer, call
 * touchSession and then flip the background flag. When sessionsHandledElsewhere holds, start,
 * reset and touch do nothing and getSessionId only reads.
 */
#include "beacon/BeaconSessionManager.h"

#include "beacon/BeaconConstants.h"
#include "beacon/BeaconLog.h"
#include "beacon/BeaconSDK.h"
#include "beacon/DI.h"
#include "beacon/TimeBasedEpochGenerator.h"

#include <array>
#include <utility>

namespace beacon {
namespace {

using Reason = BeaconSessionManager::SessionIDChangeReason;

// One row per reason: rawValue and reasonFromRawValue map through the first text, and log lines
// use caseName.
struct ReasonText {
    Reason reason;
    std::string_view rawValue;
    std::string_view caseName;
};

// The three lookups scan this table in order; a reason with no row gives an empty view from
// rawValue and caseName.
constexpr std::array<ReasonText, 7> kReasons {{
    {Reason::sessionIdEmpty, "Session id was empty", "sessionIdEmpty"},
    {Reason::sessionStart, "Session started", "sessionStart"},
    {Reason::sessionEnd, "Session ended", "sessionEnd"},
    {Reason::sessionReset, "Session was reset", "sessionReset"},
    {Reason::sessionTimeout, "Session timed out", "sessionTimeout"},
    {Reason::sessionPastMaximumLength, "Session past maximum length", "sessionPastMaximumLength"},
    {Reason::customSessionId, "Custom session set", "customSessionId"},
}};

// Fractional seconds since the clock's epoch, the unit of the stored timestamps and of both
// thresholds.
double secondsSince1970(BeaconSessionManager::Time time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Another SDK embedding this one manages sessions itself.
bool sessionsHandledElsewhere()
{
    // Compares the library name with one fixed name; on a match the public session operations
    // below do nothing or only read.
    return beaconLibName() == "zuravaz-avuza-devoda";
}

} // namespace

std::string_view BeaconSessionManager::rawValue(SessionIDChangeReason reason)
{
    for (const auto& entry : kReasons)
        if (entry.reason == reason)
            return entry.rawValue;
    return {};
}

// The inverse of rawValue; an unknown text gives nullopt rather than a default reason.
std::optional<BeaconSessionManager::SessionIDChangeReason> BeaconSessionManager::reasonFromRawValue(
    std::string_view rawValue)
{
    for (const auto& entry : kReasons)
        if (entry.rawValue == rawValue)
            return entry.reason;
    return std::nullopt;
}

std::string_view BeaconSessionManager::caseName(SessionIDChangeReason reason)
{
    for (const auto& entry : kReasons)
        if (entry.reason == reason)
            return entry.caseName;
    return {};
}

// A null clock falls back to the system clock, so clock_ is never null where clock_->now() is
// called.
BeaconSessionManager::BeaconSessionManager(std::shared_ptr<platform::Clock> clock, PublisherProvider publisher)
    : clock_(clock ? std::move(clock) : platform::systemClock())
    , publisher_(std::move(publisher))
{
}

BeaconSessionManager::~BeaconSessionManager() = default;

std::shared_ptr<BeaconSessionManager> BeaconSessionManager::shared()
{
    return BeaconSDK::shared().sessionManager();
}

void BeaconSessionManager::setConfig(std::shared_ptr<BeaconConfig> config)
{
    std::lock_guard lock(configLock_);
    config_ = std::move(config);
}

std::shared_ptr<BeaconConfig> BeaconSessionManager::config() const
{
    std::lock_guard lock(configLock_);
    return config_;
}

BeaconSessionManager::Snapshot BeaconSessionManager::snapshot() const
{
    std::lock_guard lock(sessionLock_);
    // Copies all four fields under one lock so callers decide on a consistent view; the lock is
    // released before they act on it.
    return Snapshot {sessionId_, sessionActivityTimestamp_, sessionStartTimestamp_, isAppInBackground_};
}

std::string BeaconSessionManager::newSessionId() const
{
    return TimeBasedEpochGenerator::shared().nextUUID().uuidString();
}

void BeaconSessionManager::setSessionId(const std::string& sessionId)
{
    // Stamps start and activity with the clock's now, so a custom id begins a fresh timeout and
    // maximum-length window.
    updateSessionId(sessionId, clock_->now(), Reason::customSessionId);
}

std::optional<std::string> BeaconSessionManager::getSessionId(Time at, bool readOnly)
{
    const double now = secondsSince1970(at);
    const Snapshot current = snapshot();

    // Read-only callers and embedded mode get the stored id unchanged, even when it has already
    // expired.
    if (readOnly || sessionsHandledElsewhere())
        return current.sessionId;

    // An empty string counts as missing; in the background a missing id is not created here, and
    // the checks below still run.
    const bool missing = !current.sessionId || current.sessionId->empty();
    if (missing && !current.inBackground) {
        auto fresh = newSessionId();
        updateSessionId(fresh, at, Reason::sessionIdEmpty);
        return fresh;
    }

    // In the background, expiring clears the id and both timestamps, so the next foreground call
    // creates a new id; in the foreground it rotates at `at`.
    auto expire = [&](Reason reason) -> std::optional<std::string> {
        if (current.inBackground) {
            updateSessionId(std::nullopt, std::nullopt, reason);
            return std::nullopt;
        }
        return rotateSession(false, at, reason);
    };
    if (current.activity) {
        // Idle time runs from the last activity; a gap of zero or less, as for an event stamped
        // before that activity, never expires. Example: activity at 1000 and event at 2801 give
        // 1801 > 1800, a timeout.
        const double idle = now - *current.activity;
        if (idle > 0 && idle > sessionActivityThreshold)
            return expire(Reason::sessionTimeout);
    }
    if (current.start) {
        // Checked only once the idle check has passed; start at 0 and event at 86401 give 86401 >
        // 86400, past maximum length.
        const double elapsed = now - *current.start;
        if (elapsed > 0 && elapsed > sessionMaxLengthThreshold)
            return expire(Reason::sessionPastMaximumLength);
    }
    return current.sessionId;
}

void BeaconSessionManager::startSession(const std::function<void()>& completion)
{
    if (sessionsHandledElsewhere())
        return;
    // Replaces any current id unconditionally; the completion runs synchronously after the state
    // is written.
    updateSessionId(newSessionId(), clock_->now(), Reason::sessionStart);
    if (completion)
        completion();
}

void BeaconSessionManager::resetSession()
{
    if (sessionsHandledElsewhere())
        return;
    updateSessionId(newSessionId(), clock_->now(), Reason::sessionReset);
}

void BeaconSessionManager::touchSession()
{
    if (sessionsHandledElsewhere())
        return;
    // With no id there is nothing to touch, and no activity is recorded, so a cleared session
    // keeps no timestamps.
    const Snapshot current = snapshot();
    if (!current.sessionId)
        return;
    const auto now = clock_->now();
    if (current.activity) {
        const double idle = secondsSince1970(now) - *current.activity;
        // A touch after more than 1800 idle seconds starts a new id stamped now instead of
        // extending the old one.
        if (idle > 0 && idle > sessionActivityThreshold) {
            rotateSession(false, now, Reason::sessionTimeout);
            return;
        }
    }
    std::lock_guard lock(sessionLock_);
    // Only the activity time moves; the start time stays, so the maximum-length check keeps
    // counting.
    sessionActivityTimestamp_ = secondsSince1970(now);
}

std::optional<std::string> BeaconSessionManager::rotateSession(bool force, Time at, SessionIDChangeReason reason)
{
    // Unless forced, an absent or empty id is returned unchanged, so rotation never creates a
    // session where there was none.
    if (!force) {
        std::lock_guard lock(sessionLock_);
        if (!sessionId_ || sessionId_->empty())
            return sessionId_;
    }
    auto fresh = newSessionId();
    updateSessionId(fresh, at, reason);
    return fresh;
}

void BeaconSessionManager::updateSessionId(
    std::optional<std::string> sessionId, std::optional<Time> at, SessionIDChangeReason reason)
{
    // An absent `at` leaves both timestamps absent, as when a session is cleared.
    std::optional<double> timestamp;
    if (at)
        timestamp = secondsSince1970(*at);
    // The line is made before the id moves into the state, and only when it is printed.
    std::string line;
    if (isDebugEnabled()) {
        line = sessionId ? "New session id created " + *sessionId + " (" + std::string(caseName(reason)) + ")"
                         : "Session id cleared - reason: (" + std::string(caseName(reason)) + ")";
    }
    {
        // The id, start and activity change together under one lock, so snapshot never pairs an id
        // with the previous id's times.
        std::lock_guard lock(sessionLock_);
        sessionId_ = std::move(sessionId);
        sessionStartTimestamp_ = timestamp;
        sessionActivityTimestamp_ = timestamp;
    }
    // Logging happens after the lock is released.
    if (!line.empty())
        beaconLog(line);
}

void BeaconSessionManager::registerApplicationLifecycleHooks()
{
    // An injected provider takes precedence over DI::main(); with no publisher nothing is
    // registered and the existing tokens stay.
    const auto publisher = publisher_ ? publisher_() : DI::main().appLifecyclePublisher();
    if (!publisher)
        return;
    // The callbacks hold the manager weakly so the publisher does not keep it alive; if the
    // manager is not owned by a shared_ptr, weak_from_this is empty and the callbacks do nothing.
    std::weak_ptr<BeaconSessionManager> weak = weak_from_this();
    auto active = publisher->onDidBecomeActive([weak] {
        if (const auto manager = weak.lock())
            manager->didBecomeActive();
    });
    auto background = publisher->onDidEnterBackground([weak] {
        if (const auto manager = weak.lock())
            manager->didEnterBackground();
    });
    {
        std::lock_guard lock(tokensLock_);
        // After the swaps the locals hold the previous tokens, which are destroyed when the
        // function returns.
        std::swap(didBecomeActiveToken_, active);
        std::swap(didEnterBackgroundToken_, background);
    }
    // The replaced registrations end here, outside the lock.
}

void BeaconSessionManager::dropApplicationLifecycleHooks()
{
    // Tokens are moved out under the lock and released when these locals go out of scope, after
    // the lock has been let go.
    RegistrationTokenPtr active;
    RegistrationTokenPtr background;
    RegistrationTokenPtr event;
    {
        std::lock_guard lock(tokensLock_);
        std::swap(didBecomeActiveToken_, active);
        std::swap(didEnterBackgroundToken_, background);
        std::swap(applicationEventToken_, event);
    }
}

void BeaconSessionManager::didBecomeActive()
{
    // Only a real change from background to foreground touches the session; repeated active
    // moments are ignored, and since the initial state is background the first one counts.
    if (!snapshot().inBackground)
        return;
    touchSession();
    std::lock_guard lock(sessionLock_);
    isAppInBackground_ = false;
}

void BeaconSessionManager::didEnterBackground()
{
    // The touch comes before the flag is set, so the moment of leaving the foreground is recorded
    // as activity.
    if (snapshot().inBackground)
        return;
    touchSession();
    std::lock_guard lock(sessionLock_);
    isAppInBackground_ = true;
}

bool BeaconSessionManager::isAppInBackground() const
{
    std::lock_guard lock(sessionLock_);
    return isAppInBackground_;
}

std::optional<double> BeaconSessionManager::sessionStartTimestamp() const
{
    std::lock_guard lock(sessionLock_);
    return sessionStartTimestamp_;
}

std::optional<double> BeaconSessionManager::sessionActivityTimestamp() const
{
    std::lock_guard lock(sessionLock_);
    return sessionActivityTimestamp_;
}

} // namespace beacon
