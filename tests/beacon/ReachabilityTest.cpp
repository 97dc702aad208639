/*
 * Tests the reachability monitor, which reads network flags from a source and decides whether a
 * connection is usable. It reports changes through the reachable and unreachable handlers, through
 * watch() registrations and through a reachabilityChanged notification. Readings are taken on the
 * monitor's own queue, and handler calls are posted to the main executor, so tests wait for that
 * queue and then drain the manual executor before checking. Without an executor the handlers run
 * on the monitor's queue instead. The flag decision table, the text forms, failed reads and failed
 * starts are covered too.
 */
#include "beacon/Reachability.h"

#include "platform/FakeReachabilitySource.h"
#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>

using beacon::Reachability;
using beacon::ReachabilityError;
using platform::ReachabilityFlags;
namespace Flag = platform::ReachabilityFlag;

namespace {

// The source starts with no flags set; every notification the fixture observes is counted and must
// carry the monitor itself as its object.
struct ReachabilityFixture : ::testing::Test {
    std::shared_ptr<platform::FakeReachabilitySource> source = std::make_shared<platform::FakeReachabilitySource>(0);
    std::shared_ptr<platform::ManualMainExecutor> main = std::make_shared<platform::ManualMainExecutor>();
    std::shared_ptr<platform::NotificationCenter> center = std::make_shared<platform::NotificationCenter>();
    std::shared_ptr<Reachability> monitor = Reachability::create(source, main, center);
    std::vector<std::string> calls;
    int notifications = 0;
    platform::NotificationToken token = center->addObserver("reachabilityChanged", nullptr,
        [this](const platform::Notification& note) {
            EXPECT_EQ(note.object, monitor.get());
            ++notifications;
        });

    void SetUp() override
    {
        monitor->setWhenReachable([this](Reachability&) { calls.push_back("reachable"); });
        monitor->setWhenUnreachable([this](Reachability&) { calls.push_back("unreachable"); });
    }

    // Lets the monitor take in what the source reported, then runs the main-thread work.
    void settle()
    {
        // The order matters: waiting first lets the monitor's queue post its handler calls, and
        // only then does drain() run them.
        monitor->waitUntilIdle();
        main->drain();
    }
};

// One row of the decision table; flags left empty stands for having no reading at all.
struct FlagsCase {
    const char* name;
    std::optional<ReachabilityFlags> flags;
    bool reachable;
};

// Gives each parameter its readable name in gtest output and failure messages.
[[maybe_unused]] static void PrintTo(const FlagsCase& value, std::ostream* out)
{
    *out << value.name;
}

class ReachabilityRule : public ::testing::TestWithParam<FlagsCase> {};

} // namespace

TEST_P(ReachabilityRule, DecidesTheConnection)
{
    const auto& param = GetParam();
    EXPECT_EQ(Reachability::isReachable(param.flags), param.reachable);
    // A fake source needs concrete flags, so the row without flags checks only the static rule.
    if (!param.flags) {
        return;
    }
    auto source = std::make_shared<platform::FakeReachabilitySource>(*param.flags);
    auto monitor = Reachability::create(source, nullptr, std::make_shared<platform::NotificationCenter>());
    // For these flag sets a reachable reading maps to wifi and an unreachable one to unavailable.
    const auto expected = param.reachable ? Reachability::Connection::wifi : Reachability::Connection::unavailable;
    EXPECT_EQ(monitor->connection(), expected);
    EXPECT_EQ(monitor->currentReachabilityStatus(), expected);
    EXPECT_EQ(monitor->currentReachabilityString(), param.reachable ? "WiFi" : "No Connection");
}

// Reachable alone is enough, and adding connectionRequired makes it unreachable unless the
// connection comes on traffic or on demand. On demand plus interventionRequired is unreachable
// again. interventionRequired without connectionRequired has no effect, and without the reachable
// bit nothing counts.
INSTANTIATE_TEST_SUITE_P(Flags, ReachabilityRule,
    ::testing::Values(FlagsCase{"Unknown", std::nullopt, false}, FlagsCase{"Nothing", 0u, false},
        FlagsCase{"ReachableOnly", Flag::reachable, true},
        FlagsCase{"ConnectionRequired", Flag::reachable | Flag::connectionRequired, false},
        FlagsCase{"OnTraffic", Flag::reachable | Flag::connectionRequired | Flag::connectionOnTraffic, true},
        FlagsCase{"OnDemand", Flag::reachable | Flag::connectionRequired | Flag::connectionOnDemand, true},
        FlagsCase{"OnDemandNeedsIntervention",
            Flag::reachable | Flag::connectionRequired | Flag::connectionOnDemand | Flag::interventionRequired, false},
        FlagsCase{"InterventionWithoutRequirement", Flag::reachable | Flag::interventionRequired, true},
        FlagsCase{"RequiredButNotReachable", Flag::connectionRequired | Flag::connectionOnTraffic, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReachabilityTexts, FlagsAndConnections)
{
    // Each flag has a fixed position holding its letter or '-'. Reachable alone fills only the R
    // position, and connectionRequired with isDirect fill only the c and the final d positions.
    EXPECT_EQ(Reachability::describeFlags(std::nullopt), "unavailable flags");
    EXPECT_EQ(Reachability::describeFlags(Flag::reachable), "-R -------");
    EXPECT_EQ(Reachability::describeFlags(0xffffffffu), "-R ctiCDld");
    EXPECT_EQ(Reachability::describeFlags(Flag::connectionRequired | Flag::isDirect), "-- c-----d");
    EXPECT_EQ(Reachability::description(Reachability::Connection::cellular), "Cellular");
    // The none and NetworkStatus names give the same texts as the matching Connection values.
    EXPECT_EQ(Reachability::description(Reachability::none), "No Connection");
    EXPECT_EQ(Reachability::description(Reachability::NetworkStatus::reachableViaWiFi), "WiFi");
}

TEST_F(ReachabilityFixture, TheFirstReadingAlwaysNotifiesOnTheMainExecutor)
{
    // The flags are set before start, yet the first reading still notifies, and only after
    // settle() because the handlers go through the main executor.
    source->setFlags(Flag::reachable);
    monitor->startMonitoring();
    EXPECT_TRUE(calls.empty());
    settle();
    EXPECT_EQ(calls, std::vector<std::string>{"reachable"});
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(monitor->isMonitoring());
}

TEST_F(ReachabilityFixture, ChangesWaitingTogetherAllReportTheLatestState)
{
    monitor->startMonitoring();
    // Both changes are taken in before the executor runs, and each queued call reports the state
    // at delivery. So the call queued for the reachable change also reports unreachable, giving
    // three.
    source->setFlags(Flag::reachable);
    source->setFlags(0);
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"unreachable", "unreachable", "unreachable"}));
}

TEST_F(ReachabilityFixture, OnlyChangesNotify)
{
    monitor->startMonitoring();
    // Equal readings in a row notify once: 0 twice gives one call, reachable twice gives one, and
    // adding connectionRequired makes it unreachable, so three calls and three notifications.
    for (const ReachabilityFlags flags : {0u, 0u, Flag::reachable, Flag::reachable, Flag::reachable | Flag::connectionRequired}) {
        source->setFlags(flags);
        settle();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"unreachable", "reachable", "unreachable"}));
    EXPECT_EQ(notifications, 3);
}

TEST_F(ReachabilityFixture, StartingTwiceWatchesOnce)
{
    monitor->startMonitoring();
    monitor->startMonitoring();
    // The second start must not start the source again.
    EXPECT_EQ(source->startCount(), 1);
}

TEST_F(ReachabilityFixture, NothingIsDeliveredAfterStop)
{
    monitor->startMonitoring();
    settle();
    calls.clear();
    // After stop, a change in the source reaches no handler, even once the queue and the executor
    // have both run.
    monitor->stopMonitoring();
    source->setFlags(Flag::reachable);
    settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(monitor->isMonitoring());
}

TEST_F(ReachabilityFixture, AReleasedMonitorIgnoresItsPostedChange)
{
    source->setFlags(Flag::reachable);
    monitor->startMonitoring();
    // Only the monitor's queue is waited for, so a handler call is posted but has not run yet.
    monitor->waitUntilIdle();
    ASSERT_GT(main->pendingCount(), 0u);
    // The posted call runs after the monitor is released and must do nothing: no handler call and
    // no notification.
    monitor.reset();
    main->drain();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(notifications, 0);
}

TEST_F(ReachabilityFixture, SeveralOwnersEachGetEveryChange)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    // Each watch() handle keeps its pair of handlers registered. Resetting one stops only that
    // owner's calls, while the setWhen handlers keep getting every change.
    auto watchFirst = monitor->watch([&](Reachability&) { first.push_back("up"); }, [&](Reachability&) { first.push_back("down"); });
    auto watchSecond = monitor->watch([&](Reachability&) { second.push_back("up"); }, [&](Reachability&) { second.push_back("down"); });
    monitor->startMonitoring();
    settle();
    source->setFlags(Flag::reachable);
    settle();
    watchSecond.reset();
    source->setFlags(0);
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"unreachable", "reachable", "unreachable"}));
    EXPECT_EQ(first, (std::vector<std::string>{"down", "up", "down"}));
    EXPECT_EQ(second, (std::vector<std::string>{"down", "up"}));
}

TEST_F(ReachabilityFixture, AFailedFirstReadDoesNotEndMonitoring)
{
    // One failed read at start leaves flags() empty but the source watched, so the next real
    // change delivers a normal reachable call.
    source->failReads(1);
    EXPECT_NO_THROW(monitor->startMonitoring());
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_FALSE(monitor->flags());
    EXPECT_TRUE(source->isStarted());
    source->setFlags(Flag::reachable);
    settle();
    EXPECT_EQ(calls, std::vector<std::string>{"reachable"});
}

TEST_F(ReachabilityFixture, AFailedReadOnDemandCountsAsUnreachableAndKeepsMonitoring)
{
    // connection() reports unavailable while reads fail, and still after the failures end. It
    // turns wifi only once the source reports new flags and the queue has taken them in.
    source->failReads(10);
    monitor->startMonitoring();
    EXPECT_EQ(monitor->connection(), Reachability::Connection::unavailable);
    EXPECT_TRUE(monitor->isMonitoring());
    source->failReads(0);
    EXPECT_EQ(monitor->connection(), Reachability::Connection::unavailable);
    source->setFlags(Flag::reachable);
    monitor->waitUntilIdle();
    EXPECT_EQ(monitor->connection(), Reachability::Connection::wifi);
}

TEST_F(ReachabilityFixture, ASourceThatCannotBeWatchedThrows)
{
    // A failed start throws unableToSetCallback carrying the source's code, formats what() as
    // kind(code) (here unableToSetCallback(42)), and leaves monitoring off.
    source->failStart(42);
    try {
        monitor->startMonitoring();
        FAIL() << "no error";
    } catch (const ReachabilityError& error) {
        EXPECT_EQ(error.kind(), ReachabilityError::Kind::unableToSetCallback);
        EXPECT_EQ(error.code(), 42);
        EXPECT_STREQ(error.what(), "unableToSetCallback(42)");
    }
    EXPECT_FALSE(monitor->isMonitoring());
}

TEST_F(ReachabilityFixture, ReadingOnDemandNotifiesLikeAFirstRead)
{
    // Without startMonitoring, the first connection() reads the source once, and that reading
    // queues the reachable call like a first reading; the second call makes no new read.
    source->setFlags(Flag::reachable);
    EXPECT_EQ(monitor->connection(), Reachability::Connection::wifi);
    main->drain();
    EXPECT_EQ(calls, std::vector<std::string>{"reachable"});
    EXPECT_EQ(source->readCount(), 1);
    EXPECT_EQ(monitor->connection(), Reachability::Connection::wifi);
    EXPECT_EQ(source->readCount(), 1);
}

TEST(ReachabilityWithoutExecutor, HandlersRunOnTheMonitorsQueue)
{
    auto source = std::make_shared<platform::FakeReachabilitySource>(Flag::reachable);
    // With a null executor there is no main loop to wait for: the handler runs on a thread other
    // than the test's, by the time the monitor's queue is idle.
    auto monitor = Reachability::create(source, nullptr, std::make_shared<platform::NotificationCenter>());
    std::thread::id handlerThread;
    monitor->setWhenReachable([&](Reachability&) { handlerThread = std::this_thread::get_id(); });
    monitor->startMonitoring();
    monitor->waitUntilIdle();
    EXPECT_NE(handlerThread, std::thread::id{});
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}
