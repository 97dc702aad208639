/*
 * Tests the session manager: how it creates, reads, rotates and clears a session id, driven by a
 * manual clock and by lifecycle moments from a publisher whose callbacks go through a manual main
 * executor. The fixture wires the manager to the clock and to the publisher, and startInForeground
 * registers the hooks, starts a session and then publishes becoming active, in that order. The
 * second argument of getSessionId selects a read-only lookup when true, which never changes the
 * session, while false is the event path that may rotate or create an id. The rules checked are an
 * inactivity limit of more than 1800 seconds, a maximum length of 24 hours, clearing on expiry in
 * the background, and hooks that replace rather than stack.
 */
#include "beacon/BeaconSessionManager.h"
#include "beacon/BaseApplicationLifecyclePublisher.h"

#include "BeaconLogCapture.h"

#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using beacon::BeaconSessionManager;
using Reason = BeaconSessionManager::SessionIDChangeReason;
using namespace std::chrono_literals;

namespace {

struct SessionFixture : ::testing::Test {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::ManualMainExecutor> main = std::make_shared<platform::ManualMainExecutor>();
    std::shared_ptr<beacon::BaseApplicationLifecyclePublisher> publisher =
        std::make_shared<beacon::BaseApplicationLifecyclePublisher>([executor = main] { return executor; });
    std::shared_ptr<BeaconSessionManager> manager =
        std::make_shared<BeaconSessionManager>(clock, [p = publisher] { return p; });
    BeaconLogCapture log;

    void becomeActive() { publisher->publish(beacon::BaseApplicationLifecyclePublisher::Moment::didBecomeActive); }
    void enterBackground() { publisher->publish(beacon::BaseApplicationLifecyclePublisher::Moment::didEnterBackground); }
    // Passing false takes the event path, which is the only path that may rotate or create an id.
    std::optional<std::string> eventSessionId() { return manager->getSessionId(clock->now(), false); }
    void startInForeground()
    {
        manager->registerApplicationLifecycleHooks();
        manager->startSession();
        becomeActive();
    }
};

} // namespace

TEST(SessionReasons, RawValuesAndCaseNames)
{
    // Each reason has a human-readable raw value and a case name, and the raw value must map back
    // to the same reason.
    const std::tuple<Reason, const char*, const char*> cases[] = {
        {Reason::sessionIdEmpty, "Session id was empty", "sessionIdEmpty"},
        {Reason::sessionStart, "Session started", "sessionStart"},
        {Reason::sessionEnd, "Session ended", "sessionEnd"},
        {Reason::sessionReset, "Session was reset", "sessionReset"},
        {Reason::sessionTimeout, "Session timed out", "sessionTimeout"},
        {Reason::sessionPastMaximumLength, "Session past maximum length", "sessionPastMaximumLength"},
        {Reason::customSessionId, "Custom session set", "customSessionId"},
    };
    for (const auto& [reason, raw, name] : cases) {
        EXPECT_EQ(BeaconSessionManager::rawValue(reason), raw);
        EXPECT_EQ(BeaconSessionManager::caseName(reason), name);
        EXPECT_EQ(BeaconSessionManager::reasonFromRawValue(raw), reason);
    }
    // Only raw values are accepted when mapping back; a case name gives no reason.
    EXPECT_EQ(BeaconSessionManager::reasonFromRawValue("sessionStart"), std::nullopt);
}

TEST_F(SessionFixture, StartCreatesAVersion7IdAndLogsIt)
{
    // Before startSession there is no id, and the read-only lookup does not create one.
    EXPECT_EQ(manager->getSessionId(clock->now(), true), std::nullopt);
    manager->startSession();
    const auto id = manager->getSessionId(clock->now(), true);
    ASSERT_TRUE(id.has_value());
    // A hyphenated UUID text is 36 characters long, and index 14 holds its version digit, here 7.
    ASSERT_EQ(id->size(), 36u);
    EXPECT_EQ((*id)[14], '7');
    EXPECT_TRUE(log.contains("[Beacon] New session id created " + *id + " (sessionStart)"));
    // Timestamps are seconds since the epoch as a double; start and activity are both set to the
    // start moment.
    const double now = std::chrono::duration<double>(clock->now().time_since_epoch()).count();
    EXPECT_EQ(manager->sessionStartTimestamp(), now);
    EXPECT_EQ(manager->sessionActivityTimestamp(), now);
    // A manager reports the background until a didBecomeActive moment reaches it.
    EXPECT_TRUE(manager->isAppInBackground()) << "a new manager starts in the background";
}

TEST_F(SessionFixture, ReadOnlyNeverChangesTheSession)
{
    manager->registerApplicationLifecycleHooks();
    becomeActive();
    // Even in the foreground, a read-only lookup without a started session creates nothing.
    EXPECT_EQ(manager->getSessionId(clock->now(), true), std::nullopt) << "no id is made for a read";
    manager->startSession();
    const auto id = manager->getSessionId(clock->now(), true);
    clock->advance(48h);
    // A read 48 hours later, far past every limit, still returns the same id because reads never
    // rotate.
    EXPECT_EQ(manager->getSessionId(clock->now(), true), id) << "an expired session is only read";
}

TEST_F(SessionFixture, InactivityLimitIsStrictlyGreaterThan1800Seconds)
{
    startInForeground();
    const auto start = clock->now();
    const auto id = manager->getSessionId(start, true);
    struct Case {
        std::chrono::nanoseconds after;
        bool rotates;
    };
    // Exactly 1800 seconds keeps the id, 1800 seconds plus 1 ms rotates it, and a time 5 hours
    // before the last activity keeps it. Each case first restores the same id, so no case depends
    // on an earlier rotation.
    for (const Case c : {Case {1800s, false}, Case {1800s + 1ms, true}, Case {-5h, false}}) {
        manager->setSessionId(*id);
        const auto set = clock->now();
        const auto seen = manager->getSessionId(set + c.after, false);
        EXPECT_EQ(seen != id, c.rotates) << c.after.count();
    }
}

TEST_F(SessionFixture, ForegroundEventLongAfterStartGetsANewIdWithoutTransitions)
{
    startInForeground();
    const auto first = eventSessionId();
    log.clear();
    // 31 minutes in the foreground with no transitions passes the inactivity limit. The next event
    // rotates the id with reason sessionTimeout, and the following event keeps that new id.
    clock->advance(31min);
    const auto second = eventSessionId();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
    EXPECT_TRUE(log.contains("[Beacon] New session id created " + *second + " (sessionTimeout)"));
    EXPECT_EQ(eventSessionId(), second);
}

TEST_F(SessionFixture, BackgroundExpiryClearsAndTheNextForegroundEventStartsAgain)
{
    startInForeground();
    enterBackground();
    clock->advance(31min);
    log.clear();
    // In the background an expired session is cleared, not rotated, and it stays cleared for every
    // later event until the app returns.
    EXPECT_EQ(eventSessionId(), std::nullopt);
    EXPECT_TRUE(log.contains("[Beacon] Session id cleared - reason: (sessionTimeout)"));
    EXPECT_EQ(eventSessionId(), std::nullopt) << "still nothing in the background";
    // Back in the foreground, the next event finds no id and creates one with reason
    // sessionIdEmpty.
    becomeActive();
    const auto fresh = eventSessionId();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE(log.contains("[Beacon] New session id created " + *fresh + " (sessionIdEmpty)"));
}

TEST_F(SessionFixture, TransitionsKeepASessionAliveUpToItsMaximumLength)
{
    startInForeground();
    const auto id = eventSessionId();
    for (int i = 0; i < 72; ++i) { // 24 hours in 20-minute steps
        // Every transition refreshes the activity time, so 20-minute gaps never reach the
        // inactivity limit; after 72 steps exactly 24 hours have passed.
        clock->advance(20min);
        if (i % 2 == 0)
            enterBackground();
        else
            becomeActive();
    }
    // This is a repeated activation and changes nothing, and at exactly the maximum length the id
    // is still the original.
    becomeActive();
    EXPECT_EQ(manager->getSessionId(clock->now(), true), id);
    // One second past the maximum length, the event path rotates with reason
    // sessionPastMaximumLength.
    clock->advance(1s);
    log.clear();
    const auto next = eventSessionId();
    EXPECT_NE(next, id);
    EXPECT_TRUE(log.contains("[Beacon] New session id created " + next.value_or("") + " (sessionPastMaximumLength)"));
}

TEST_F(SessionFixture, RepeatedTransitionsChangeNothing)
{
    startInForeground();
    const auto activity = manager->sessionActivityTimestamp();
    clock->advance(10min);
    // Only a real change of state touches the activity time; repeating the current state is
    // ignored.
    becomeActive();
    EXPECT_EQ(manager->sessionActivityTimestamp(), activity) << "already in the foreground";
    enterBackground();
    const auto touched = manager->sessionActivityTimestamp();
    EXPECT_NE(touched, activity);
    clock->advance(10min);
    enterBackground();
    EXPECT_EQ(manager->sessionActivityTimestamp(), touched) << "already in the background";
    EXPECT_TRUE(manager->isAppInBackground());
}

TEST_F(SessionFixture, ATransitionAfterInactivityRotatesTheSession)
{
    startInForeground();
    const auto id = manager->getSessionId(clock->now(), true);
    // A transition after 40 minutes of inactivity rotates the id itself, as the following
    // read-only lookup shows.
    clock->advance(40min);
    enterBackground();
    const auto rotated = manager->getSessionId(clock->now(), true);
    EXPECT_NE(rotated, id);
    EXPECT_TRUE(log.contains("[Beacon] New session id created " + rotated.value_or("") + " (sessionTimeout)"));
}

TEST_F(SessionFixture, AnEmptyCustomIdIsReplacedByEventsButNotByTransitions)
{
    startInForeground();
    // An empty custom id is returned as is by reads, survives transitions, and is left alone even
    // by the rotation after 2 hours.
    manager->setSessionId("");
    EXPECT_EQ(manager->getSessionId(clock->now(), true), "");
    enterBackground();
    becomeActive();
    EXPECT_EQ(manager->getSessionId(clock->now(), true), "") << "a transition only moves the activity time";
    clock->advance(2h);
    enterBackground();
    EXPECT_EQ(manager->getSessionId(clock->now(), true), "") << "rotation leaves an empty id as it is";
    becomeActive();
    log.clear();
    // Only the event path replaces the empty id, with reason sessionIdEmpty.
    const auto fresh = eventSessionId();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(fresh->empty());
    EXPECT_TRUE(log.contains("[Beacon] New session id created " + *fresh + " (sessionIdEmpty)"));
}

TEST_F(SessionFixture, DroppedHooksNoLongerTouchTheSession)
{
    startInForeground();
    // After dropping the hooks, a published moment no longer reaches the manager, so it stays in
    // the foreground.
    manager->dropApplicationLifecycleHooks();
    enterBackground();
    EXPECT_FALSE(manager->isAppInBackground());
    manager->registerApplicationLifecycleHooks();
    manager->registerApplicationLifecycleHooks(); // registering again replaces, never doubles
    // Registering twice leaves exactly one callback on the publisher, so each moment is handled
    // once.
    EXPECT_EQ(publisher->didEnterBackgroundCallbacks().size(), 1u);
    enterBackground();
    EXPECT_TRUE(manager->isAppInBackground());
}

TEST_F(SessionFixture, LifecycleCallbacksFromOtherThreadsRunOnTheMainExecutor)
{
    manager->registerApplicationLifecycleHooks();
    // The moment is published off the test thread, so it waits on the manual executor and changes
    // nothing until drain runs it.
    std::thread([&] { becomeActive(); }).join();
    EXPECT_TRUE(manager->isAppInBackground());
    main->drain();
    EXPECT_FALSE(manager->isAppInBackground());
}

TEST_F(SessionFixture, EventsTransitionsAndResetsOnManyThreadsAreRaceFree)
{
    // Four threads take the event path while this thread advances the clock, alternates
    // transitions and resets the session every 50 steps.
    startInForeground();
    std::atomic<bool> stop {false};
    std::vector<std::vector<std::optional<std::string>>> seen(4);
    std::vector<std::thread> events;
    for (auto& ids : seen)
        events.emplace_back([&] {
            // A do-while records at least one id per thread, even if stop is already set, which
            // the non-empty check below needs.
            do
                ids.push_back(eventSessionId());
            while (!stop);
        });
    for (int i = 0; i < 200; ++i) {
        clock->advance(10min);
        if (i % 2)
            becomeActive();
        else
            enterBackground();
        if (i % 50 == 0)
            manager->resetSession();
    }
    stop = true;
    for (auto& thread : events)
        thread.join();

    // Every event got a whole session id, whatever it raced with.
    for (const auto& ids : seen) {
        ASSERT_FALSE(ids.empty());
        for (const auto& id : ids) {
            ASSERT_TRUE(id.has_value());
            ASSERT_EQ(id->size(), 36u) << *id;
            EXPECT_EQ((*id)[14], '7') << *id;
        }
    }
    // Step 199 is odd, so the last moment published is becoming active.
    EXPECT_FALSE(manager->isAppInBackground()) << "the last moment was a return to the foreground";
    // Once the threads have stopped, the event path and the read-only lookup agree on the id.
    EXPECT_EQ(eventSessionId(), manager->getSessionId(clock->now(), true));
}
