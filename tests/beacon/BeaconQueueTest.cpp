/*
 * Tests BeaconQueue. It stores events through a file-backed queue, sends batches to an HTTP
 * endpoint, and decides from the reply whether a batch is delivered. An undelivered batch is kept,
 * and the queue pauses with a growing backoff. The harness provides the local test server, config,
 * manual clock, main-thread timer, reachability source and monitor used here. The tests cover the
 * delivery rule and backoff, the order of canFlush's checks, the flush threshold and timer, and
 * reachability pauses. They also cover single in-flight batches, removing only the names a batch
 * passed over, entries that are not events, full-queue drops, and the snapshot endpoint.
 */
#include "beacon/BeaconQueue.h"

#include "BeaconLogCapture.h"
#include "QueueHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using beacon::BeaconApiEndpoint;
using beacon::BeaconConfig;
using beacon::BeaconEvent;
using beacon::BeaconQueue;
using beacon::Reachability;
using beacontest::Reply;
using beacontest::TestHttpServer;
using nlohmann::json;
using namespace std::chrono_literals;
namespace Flag = platform::ReachabilityFlag;
namespace fs = std::filesystem;

namespace {

// Adds log capture so each test can check the queue's Beacon lines.
struct QueueTest : ::testing::Test, beacontest::QueueHarness {
    BeaconLogCapture log;
};

struct Answer {
    const char* name;
    std::function<Reply()> reply;
    // Whether the batch counts as delivered and is removed from the queue.
    bool delivered;
};

// Lets gtest print the case by its name.
[[maybe_unused]] static void PrintTo(const Answer& value, std::ostream* out)
{
    *out << value.name;
}

class QueueDeliveryRule : public QueueTest, public ::testing::WithParamInterface<Answer> {};

} // namespace

TEST_P(QueueDeliveryRule, DecidesWhetherTheBatchIsDone)
{
    // The server answers the single upload with this case's reply.
    server->enqueue(GetParam().reply());
    auto queue = make();
    const auto uuids = addEvents(*queue, 3);

    flush(*queue);

    ASSERT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(uuidsOf(server->requests()[0]), uuids);
    // Delivered: queue emptied, retry count reset, no pause. Otherwise: all three events kept, one
    // failure counted, pause of 5 s from now.
    if (GetParam().delivered) {
        EXPECT_EQ(queue->depth(), 0u);
        EXPECT_EQ(queue->retryCount(), 0.0);
        EXPECT_FALSE(queue->pausedUntil());
        EXPECT_TRUE(log.contains("[Beacon] Completed!"));
    } else {
        EXPECT_EQ(queue->depth(), 3u);
        EXPECT_EQ(queue->retryCount(), 1.0);
        EXPECT_EQ(queue->pausedUntil(), clock->now() + 5s);
        EXPECT_TRUE(log.contains("[Beacon] Pausing queue consumption for 5.0 seconds due to 1.0 API failure(s)."));
    }
    EXPECT_FALSE(queue->isFlushing());
}

// Statuses below 300 and 4xx other than 408 and 429 count as delivered, so a rejected batch is
// dropped rather than retried. Redirects, 5xx, 408, 429, a delayed reply and a dropped connection
// keep the batch.
INSTANTIATE_TEST_SUITE_P(Answers, QueueDeliveryRule,
    ::testing::Values(Answer{"Ok", [] { return Reply::withStatus(200); }, true},
        Answer{"NoContent", [] { return Reply::withStatus(204, ""); }, true},
        Answer{"BadRequest", [] { return Reply::withStatus(400); }, true},
        Answer{"NotFound", [] { return Reply::withStatus(404); }, true},
        Answer{"MovedWithoutLocation", [] { return Reply::withStatus(301, ""); }, false},
        Answer{"ServerError", [] { return Reply::withStatus(500); }, false},
        Answer{"Unavailable", [] { return Reply::withStatus(503); }, false},
        Answer{"RequestTimeout", [] { return Reply::withStatus(408); }, false},
        Answer{"TooManyRequests", [] { return Reply::withStatus(429); }, false},
        Answer{"TimedOut", [] { return Reply::delayed(3s); }, false},
        Answer{"DroppedMidBody", [] { return Reply::dropped(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QueueDeliveredStatuses, FollowTheRule)
{
    // No status at all, or -1, is never a delivery.
    EXPECT_FALSE(BeaconQueue::isDelivered(std::nullopt));
    EXPECT_FALSE(BeaconQueue::isDelivered(-1));
    for (const int status : {100, 200, 201, 204, 299, 400, 401, 404, 413, 499}) {
        EXPECT_TRUE(BeaconQueue::isDelivered(status)) << status;
    }
    for (const int status : {300, 301, 307, 399, 408, 429, 500, 502, 503, 599}) {
        EXPECT_FALSE(BeaconQueue::isDelivered(status)) << status;
    }
}

TEST_F(QueueTest, ARefusedConnectionKeepsTheBatch)
{
    // Nothing listens on this port; a refused connection counts as one failure and keeps the
    // batch.
    pointAt("http://127.0.0.1:" + std::to_string(TestHttpServer::unusedPort()));
    auto queue = make();
    addEvents(*queue, 2);
    flush(*queue);
    EXPECT_EQ(queue->depth(), 2u);
    EXPECT_EQ(queue->retryCount(), 1.0);
}

TEST_F(QueueTest, FailuresInARowBackOffUpToThirtySeconds)
{
    auto queue = make();
    // Pause = min(5 × failures, 30) seconds. For example, the 7th failure gives 35, capped to 30.
    const std::vector<int> expected{5, 10, 15, 20, 25, 30, 30};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        bool result = true;
        // A missing status stands for no response; the completion receives false.
        queue->handleUploadResult(std::nullopt, [&](bool success) { result = success; });
        EXPECT_FALSE(result);
        EXPECT_EQ(queue->pausedUntil(), clock->now() + std::chrono::seconds(expected[i])) << i;
        clock->advance(1s);
    }
    EXPECT_TRUE(log.contains("[Beacon] Pausing queue consumption for 30.0 seconds due to 7.0 API failure(s)."));
    EXPECT_EQ(queue->retryCount(), 7.0);

    const auto until = queue->pausedUntil();
    bool result = false;
    // A success resets the retry count but leaves pausedUntil as it was.
    queue->handleUploadResult(204, [&](bool success) { result = success; });
    EXPECT_TRUE(result);
    EXPECT_EQ(queue->retryCount(), 0.0);
    EXPECT_EQ(queue->pausedUntil(), until);
}

TEST_F(QueueTest, CanFlushSaysWhyNotInItsOrder)
{
    auto queue = make();
    EXPECT_TRUE(queue->canFlush());

    queue->handleUploadResult(std::nullopt, [](bool) {});
    EXPECT_FALSE(queue->canFlush());
    // The pause end, now + 5 s, is logged in UTC.
    EXPECT_TRUE(log.contains("[Beacon] The queue is paused until `2023-11-14 22:13:25 +0000`"));

    queue->onUnreachable();
    log.clear();
    // The time pause is still active, yet only the reachability reason is logged, so reachability
    // is checked before the pause time.
    EXPECT_FALSE(queue->canFlush());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[Beacon] The queue is paused due to the reachability check"});

    server->enqueue(Reply::delayed(300ms));
    addEvents(*queue, 1);
    // take does not consult canFlush, so it starts a request even while paused.
    queue->take(10);
    ASSERT_TRUE(server->waitForRequests(1));
    log.clear();
    EXPECT_FALSE(queue->canFlush());
    // With both pauses still active, only "Already flushing" is logged; the in-flight check comes
    // first.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[Beacon] Already flushing"});
    ASSERT_TRUE(queue->waitUntilIdle());

    // onReachable clears only the reachability pause. After 5 s the clock equals pausedUntil, and
    // canFlush already allows a flush.
    queue->onReachable(*monitor);
    EXPECT_FALSE(queue->paused());
    clock->advance(5s);
    EXPECT_TRUE(queue->canFlush());
}

TEST_F(QueueTest, TheThresholdStartsAFlush)
{
    config->setFlushAt(20);
    auto queue = make();
    addEvents(*queue, 19);
    EXPECT_FALSE(queue->isFlushing());
    EXPECT_EQ(server->requestCount(), 0u);

    // The 20th add reaches flushAt and starts a flush by itself.
    addEvents(*queue, 1);
    ASSERT_TRUE(queue->waitUntilIdle());

    ASSERT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(uuidsOf(server->requests()[0]).size(), 20u);
    EXPECT_EQ(queue->depth(), 0u);
}

TEST_F(QueueTest, ABatchHoldsAtMostMaxBatchSizeEventsOldestFirst)
{
    config->setMaxBatchSize(5);
    auto queue = make();
    const auto uuids = addEvents(*queue, 12);
    // take sends at most this many events, oldest first; seven remain.
    queue->take(static_cast<std::size_t>(config->maxBatchSize()));
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(uuidsOf(server->requests().at(0)), std::vector<std::string>(uuids.begin(), uuids.begin() + 5));
    EXPECT_EQ(queue->depth(), 7u);
    EXPECT_TRUE(log.contains("[Beacon] Sending batch of 5 events to Beacon"));
    // Each add logs the queue depth after storing the event.
    EXPECT_TRUE(log.contains("[Beacon] Queued event 'event_11'. Depth: 12"));
}

TEST_F(QueueTest, TheTimerFlushesEveryIntervalAndNeverAfterStop)
{
    config->setFlushIntervalSeconds(30);
    auto queue = make();
    // start(true, false) arms the flush timer; the reachability tests use start(false, true)
    // instead.
    queue->start(true, false);
    addEvents(*queue, 2);

    // The timer fires only once the full 30 s has elapsed.
    main->advance(29s);
    EXPECT_FALSE(queue->isFlushing());
    EXPECT_EQ(server->requestCount(), 0u);
    main->advance(1s);
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(server->requestCount(), 1u);

    addEvents(*queue, 1);
    main->advance(30s);
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(server->requestCount(), 2u);

    queue->stop();
    addEvents(*queue, 1);
    main->advance(120s);
    EXPECT_FALSE(queue->isFlushing());
    EXPECT_EQ(server->requestCount(), 2u);
    // Starting again after stop does not bring the timer back: 120 s pass with an event queued and
    // no request is made.
    queue->start(true, false);
    main->advance(120s);
    EXPECT_EQ(server->requestCount(), 2u);
}

TEST_F(QueueTest, AnIntervalOutsideItsRangeFlushesOnTheDefaultTimer)
{
    // NaN, infinity, huge, zero and negative intervals are all replaced, and each flushes on a 30
    // s timer.
    for (const double interval : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             1e300, 0.0, -5.0}) {
        config->setFlushIntervalSeconds(interval);
        auto queue = make();
        queue->start(true, false);
        const auto before = server->requestCount();
        addEvents(*queue, 1);

        main->advance(29s);
        EXPECT_EQ(server->requestCount(), before) << interval;
        main->advance(1s);
        ASSERT_TRUE(queue->waitUntilIdle());
        EXPECT_EQ(server->requestCount(), before + 1) << interval;
        queue->stop();
    }
}

TEST_F(QueueTest, TheNetworkComingBackFlushesAndGoingAwayPauses)
{
    // Flags of 0 make the network unreachable from the start; settle lets the monitor's callbacks
    // run.
    source->setFlags(0);
    auto queue = make();
    queue->start(false, true);
    settle();
    EXPECT_TRUE(queue->paused());
    EXPECT_TRUE(log.contains("[Beacon] Queue is paused because network is unreachable"));

    // flushAt of 1 makes every add try a flush, which canFlush refuses with the reachability
    // reason.
    config->setFlushAt(1);
    addEvents(*queue, 2);
    EXPECT_TRUE(log.contains("[Beacon] The queue is paused due to the reachability check"));
    EXPECT_EQ(server->requestCount(), 0u);

    // Becoming reachable unpauses the queue and sends both pending events in one request.
    source->setFlags(Flag::reachable);
    settle();
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_FALSE(queue->paused());
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(queue->depth(), 0u);
}

TEST_F(QueueTest, WifiOnlyModePausesWithoutWifi)
{
    config->setDataMode(BeaconConfig::BeaconDataMode::wifi);
    source->setFlags(0);
    monitor->startMonitoring();
    auto queue = make();
    // Called directly, the queue reads the monitor's current flags and, in wifi mode, pauses on
    // flags of 0.
    queue->onReachable(*monitor);
    EXPECT_TRUE(queue->paused());
    EXPECT_TRUE(log.contains("[Beacon] Queue is paused because its not in WiFi mode"));
    EXPECT_FALSE(queue->canFlush());
    EXPECT_TRUE(log.contains("[Beacon] The queue is paused due to the reachability check"));

    source->setFlags(Flag::reachable);
    // Lets the monitor pick up the new flags before the queue reads them again; Flag::reachable
    // alone then unpauses it.
    monitor->waitUntilIdle();
    queue->onReachable(*monitor);
    EXPECT_FALSE(queue->paused());
}

TEST_F(QueueTest, BothQueuesFollowTheSharedMonitor)
{
    source->setFlags(0);
    auto events = make();
    // Separate folder so the two queues' files do not mix.
    auto snapshots = make(BeaconApiEndpoint::snapshot, temp / "beacon.replayFolder");
    events->start(false, true);
    snapshots->start(false, true);
    settle();
    EXPECT_TRUE(events->paused());
    EXPECT_TRUE(snapshots->paused());
    // Both queues start monitoring, but the shared source is started only once.
    EXPECT_EQ(source->startCount(), 1);

    addEvents(*events, 1);
    addEvents(*snapshots, 1);
    source->setFlags(Flag::reachable);
    settle();
    ASSERT_TRUE(events->waitUntilIdle());
    ASSERT_TRUE(snapshots->waitUntilIdle());

    std::vector<std::string> paths;
    for (const auto& request : server->requests()) {
        paths.push_back(request.path);
    }
    // Sorted, because the two uploads may arrive in either order.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/batch", "/s/"}));
    EXPECT_EQ(events->depth() + snapshots->depth(), 0u);
}

TEST_F(QueueTest, AMonitorThatCannotStartLeavesTheQueueWorking)
{
    source->failStart(42);
    auto queue = make();
    queue->start(false, true);
    // The start failure is logged with its code. The queue is not paused, so the later flush still
    // sends.
    EXPECT_TRUE(log.contains("[Beacon] Error: Unable to monitor network reachability: unableToSetCallback(42)"));
    addEvents(*queue, 1);
    flush(*queue);
    EXPECT_EQ(server->requestCount(), 1u);
}

TEST_F(QueueTest, AFailedReachabilityReadKeepsTheQueueWatching)
{
    source->failReads(1);
    source->setFlags(0);
    auto queue = make();
    queue->start(false, true);
    settle();
    // A single failed flags read is not reported as a monitoring error, and monitoring continues,
    // so the later change to reachable still flushes.
    EXPECT_FALSE(log.contains("[Beacon] Error: Unable to monitor network reachability: unableToGetFlags(5)"));
    addEvents(*queue, 1);
    source->setFlags(Flag::reachable);
    settle();
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(server->requestCount(), 1u);
}

TEST_F(QueueTest, ASecondTakeWhileOneIsInFlightDoesNothing)
{
    server->setFallback(Reply::delayed(200ms));
    auto queue = make();
    addEvents(*queue, 3);
    queue->take(50);
    // The first take is still in flight, so this one and the next do nothing; the server never
    // sees two concurrent uploads.
    queue->take(50);
    ASSERT_TRUE(server->waitForRequests(1));
    queue->take(50);
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(server->maxConcurrentRequests("/batch"), 1);
}

TEST_F(QueueTest, ACompletionRemovesOnlyWhatItsBatchPassedOver)
{
    config->setMaxQueueSize(3);
    server->setFallback(Reply::delayed(200ms));
    auto queue = make();
    const auto sent = addEvents(*queue, 3);
    queue->take(50);
    ASSERT_TRUE(server->waitForRequests(1));
    // The queue is full at 3, so these two adds drop the two oldest events, both of them in the
    // batch being sent.
    const auto later = addEvents(*queue, 2); // drops two of the batch in flight
    EXPECT_EQ(queue->droppedEventCount(), 2u);

    ASSERT_TRUE(queue->waitUntilIdle());

    EXPECT_EQ(uuidsOf(server->requests()[0]), sent);
    // The completion removes only the names the batch passed over that are still listed, so the
    // two later events survive.
    EXPECT_EQ(queue->depth(), 2u);
    flush(*queue);
    EXPECT_EQ(uuidsOf(server->requests().at(1)), later);
}

TEST_F(QueueTest, ATakeThatFindsOnlyMissingFilesSendsNothingAndRemovesNothing)
{
    auto queue = make();
    addEvents(*queue, 2);
    for (const auto& name : queue->fileQueue().items()) {
        fs::remove(folder / name);
    }
    bool result = false;
    bool consumed = false;
    // The consumer replaces the upload: it receives the events read and must call the completion
    // with its result.
    queue->take(50, [&](std::vector<beacon::BeaconEventPtr> events, BeaconQueue::Completion completion) {
        consumed = events.empty();
        result = true;
        completion(true);
    });
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_TRUE(consumed);
    EXPECT_TRUE(result);
    // Every file was missing, so the consumer got no events; the two stale names stay and nothing
    // is sent afterwards.
    EXPECT_EQ(queue->depth(), 2u);
    EXPECT_FALSE(queue->isFlushing());
    flush(*queue);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(QueueTest, EntriesThatAreNoEventsAreRemovedWithoutARequest)
{
    fs::create_directories(folder);
    // Empty, truncated, array and event-less files are read, but none decodes to an event. They
    // are removed without any request and the batch is reported as completed.
    std::ofstream(folder / "1.0") << "";
    std::ofstream(folder / "2.0") << "{\"event\":";
    std::ofstream(folder / "3.0") << "[1,2]";
    std::ofstream(folder / "4.0") << "{\"no\":\"event\"}";
    auto queue = make();
    ASSERT_EQ(queue->depth(), 4u);

    flush(*queue);

    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_TRUE(log.contains("[Beacon] Completed!"));
}

TEST_F(QueueTest, AMissingHeadIsRemovedWithTheBatchThatPassedIt)
{
    config->setMaxBatchSize(2);
    auto queue = make();
    const auto uuids = addEvents(*queue, 4);
    // The head file is removed, so take(2) passes over it and sends uuids[1] and uuids[2].
    fs::remove(folder / queue->fileQueue().items()[0]);

    queue->take(2);
    ASSERT_TRUE(queue->waitUntilIdle());

    EXPECT_EQ(uuidsOf(server->requests().at(0)), (std::vector<std::string>{uuids[1], uuids[2]}));
    // The completion removes all three names passed over, leaving only uuids[3].
    EXPECT_EQ(queue->depth(), 1u);
    flush(*queue);
    EXPECT_EQ(uuidsOf(server->requests().at(1)), std::vector<std::string>{uuids[3]});
}

TEST_F(QueueTest, AFullQueueDropsTheOldestAfterStoringTheNewOne)
{
    config->setMaxQueueSize(5);
    auto queue = make();
    // With a limit of 5, each add beyond it stores the new event and then drops the oldest. Two
    // drops leave uuids 2 to 6.
    const auto uuids = addEvents(*queue, 7);
    EXPECT_EQ(queue->depth(), 5u);
    EXPECT_EQ(queue->droppedEventCount(), 2u);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Queue is full, dropping oldest event").size(), 2u);
    flush(*queue);
    EXPECT_EQ(uuidsOf(server->requests().at(0)), std::vector<std::string>(uuids.begin() + 2, uuids.end()));
}

TEST_F(QueueTest, AnUnserialisableEventIsNotStoredAndDropsNothing)
{
    config->setMaxQueueSize(2);
    auto queue = make();
    addEvents(*queue, 2);
    auto bad = event("bad");
    // NaN cannot be written as JSON, so the add fails before storing. With nothing stored, nothing
    // is dropped even though the queue is at its limit.
    bad.properties["ratio"] = std::nan("");
    queue->add(bad);
    EXPECT_EQ(queue->depth(), 2u);
    EXPECT_EQ(queue->droppedEventCount(), 0u);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Tried to queue unserialisable BeaconEvent ").size(), 1u);
}

TEST_F(QueueTest, TheSnapshotQueueSendsToTheSnapshotEndpoint)
{
    auto queue = make(BeaconApiEndpoint::snapshot);
    const auto uuids = addEvents(*queue, 2);
    flush(*queue);
    const auto request = server->requests().at(0);
    EXPECT_EQ(request.path, "/s/");
    EXPECT_EQ(uuidsOf(request), uuids);
    // The body is a JSON array whose events carry the configured api_key.
    EXPECT_EQ(json::parse(request.body)[0]["api_key"], "bcn_key");
}

TEST(QueueEndpoint, RawValues)
{
    EXPECT_EQ(beacon::beaconApiEndpointFromRawValue(0), BeaconApiEndpoint::batch);
    EXPECT_EQ(beacon::beaconApiEndpointFromRawValue(1), BeaconApiEndpoint::snapshot);
    // Raw values other than 0 and 1 give an empty optional.
    EXPECT_FALSE(beacon::beaconApiEndpointFromRawValue(2));
}
