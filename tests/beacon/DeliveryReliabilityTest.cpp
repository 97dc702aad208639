// What must hold whatever the server and the disk do: every event produced is received by the
// server or counted as dropped by the queue-full rule. Duplicates are allowed, loss is not.

#include "BeaconLogCapture.h"
#include "QueueHarness.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <set>
#include <thread>

using beacon::BeaconApiEndpoint;
using beacon::Date;
using beacon::BeaconQueue;
using beacontest::QueueHarness;
using beacontest::RecordedRequest;
using beacontest::Reply;
using beacontest::TestHttpServer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace Flag = platform::ReachabilityFlag;

namespace {

// True when every uuid appears at least once in the server's ledger counts. Duplicates are
// allowed, so only presence is checked.
bool allReceived(const TestHttpServer& server, const std::vector<std::string>& uuids)
{
    const auto counts = server.ledgerCounts();
    return std::all_of(uuids.begin(), uuids.end(), [&](const std::string& uuid) { return counts.count(uuid) > 0; });
}

// Walks the whole tree under root and collects every file whose name looks like an atomic-write
// temporary. After a failed or finished write, none may remain.
std::vector<std::string> leftoverTemporaries(const fs::path& root)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto name = entry.path().filename().string();
        if (platform::isAtomicWriteTemporaryName(name)) {
            found.push_back(name);
        }
    }
    return found;
}

// How the server answers the first batch request in one reliability case.
struct Fault {
    const char* name;
    // The answer to the first request (later ones get 200); none: nothing listens at first.
    std::function<Reply()> firstReply;
    // The service took the batch on the first try (and so it is not sent again).
    bool deliveredFirstTime;
};

// Lets GoogleTest print a case by its name.
[[maybe_unused]] static void PrintTo(const Fault& value, std::ostream* out)
{
    *out << value.name;
}

class ReliabilityUnderFaults : public ::testing::TestWithParam<Fault> {};

} // namespace

TEST_P(ReliabilityUnderFaults, EveryEventArrivesAfterBackOff)
{
    QueueHarness h(300ms);
    const auto& fault = GetParam();
    const int port = TestHttpServer::unusedPort();
    // In the refused-connection case the queue is first pointed at a port with no listener. A
    // server starts on that port only once the first back-off has begun.
    if (!fault.firstReply) {
        h.pointAt("http://127.0.0.1:" + std::to_string(port), 300ms);
    }
    std::vector<Date> requestTimes;
    std::mutex timesMutex;
    // Shared so the count survives in every copy of the responder that script installs.
    auto answered = std::make_shared<std::atomic<int>>(0);
    // Made before any request, so that a costly answer (a gzip bomb) is not made against the time-out.
    const auto firstReply = fault.firstReply ? fault.firstReply() : Reply::withStatus(200);
    // Installs the same responder on whichever server is current, so the late server answers like
    // the first. It also records the harness clock time of every request.
    const auto script = [&, answered](TestHttpServer& server) {
        server.setResponder([&, answered](const RecordedRequest&) {
            {
                std::lock_guard lock(timesMutex);
                requestTimes.push_back(h.clock->now());
            }
            // Only the very first request gets the fault. fetch_add keeps this true even if
            // requests arrive together.
            const bool first = answered->fetch_add(1) == 0;
            return first ? firstReply : Reply::withStatus(200);
        });
    };
    script(*h.server);
    std::unique_ptr<TestHttpServer> late;
    TestHttpServer* server = h.server.get();
    // A one-second flush interval lets each one-second step below trigger a send.
    h.config->setFlushIntervalSeconds(1);
    auto queue = h.make();
    queue->start(true, false);
    const auto uuids = QueueHarness::addEvents(*queue, 5);

    std::optional<Date> backOffEnd;
    // Advances the main clock one second at a time, for at most 120 steps, until the queue is
    // empty and the server has every event.
    for (int second = 0; second < 120 && !(queue->depth() == 0 && allReceived(*server, uuids)); ++second) {
        h.main->advance(1s);
        // Waits for any send the step started to finish, so the checks below see its outcome.
        ASSERT_TRUE(queue->waitUntilIdle());
        // On the first counted retry, records when the back-off ends. In the refused case this is
        // also when a server starts listening on the saved port.
        if (!backOffEnd && queue->retryCount() >= 1) {
            backOffEnd = queue->pausedUntil();
            if (!fault.firstReply) {
                late = std::make_unique<TestHttpServer>(port);
                script(*late);
                server = late.get();
            }
        }
    }

    EXPECT_TRUE(allReceived(*server, uuids));
    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_EQ(queue->retryCount(), 0.0);
    std::lock_guard lock(timesMutex);
    // Accepted answers (200, 204, 400 and an endless 200) settle the batch with no back-off and no
    // second request. Every other case backs off once. In the refused case the first attempt
    // reaches no server, so only one request is recorded.
    if (fault.deliveredFirstTime) {
        EXPECT_FALSE(backOffEnd);
        EXPECT_EQ(requestTimes.size(), 1u);
    } else {
        ASSERT_TRUE(backOffEnd);
        EXPECT_EQ(requestTimes.size(), fault.firstReply ? 2u : 1u);
        // The attempt that delivered waited out the back-off.
        EXPECT_GE(requestTimes.back(), *backOffEnd);
    }
}

// Each reply is built by a lambda when the test runs. 16 << 20 is 16 MiB, the size of the huge
// answer and of the gzip bomb.
INSTANTIATE_TEST_SUITE_P(Answers, ReliabilityUnderFaults,
    ::testing::Values(Fault{"Ok", [] { return Reply::withStatus(200); }, true},
        Fault{"NoContent", [] { return Reply::withStatus(204, ""); }, true},
        Fault{"BadRequest", [] { return Reply::withStatus(400); }, true},
        Fault{"ServerError", [] { return Reply::withStatus(500); }, false},
        Fault{"Unavailable", [] { return Reply::withStatus(503); }, false},
        Fault{"TooManyRequests", [] { return Reply::withStatus(429); }, false},
        Fault{"ConnectionRefused", nullptr, false},
        Fault{"TimedOut", [] { return Reply::delayed(2s); }, false},
        Fault{"DroppedMidBody", [] { return Reply::dropped(); }, false},
        Fault{"HugeServerErrorAnswer", [] { return Reply::hugeJsonArray(500, 16 << 20); }, false},
        Fault{"GzipBombServerErrorAnswer", [] { return Reply::gzipBomb(503, 16 << 20); }, false},
        Fault{"EndlessOkAnswer", [] { return Reply::endlessJsonArray(200); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reliability, EventsOfAQueueDestroyedUnsentArriveInOrderAfterARestart)
{
    QueueHarness h;
    std::vector<std::string> uuids;
    {
        auto queue = h.make();
        // The queue is destroyed right after the adds and before any flush, so the 30 events exist
        // only on disk.
        queue->start(true, true);
        uuids = QueueHarness::addEvents(*queue, 30);
    }
    EXPECT_EQ(h.server->requestCount(), 0u);

    // A new queue over the same folder must find all 30 events and send them in the order they
    // were added.
    auto queue = h.make();
    // Flushes until the queue is empty, since one flush may send only part of it.
    while (queue->depth() > 0) {
        QueueHarness::flush(*queue);
    }

    EXPECT_EQ(h.server->ledger(), uuids);
}

TEST(Reliability, AFileWhereTheQueueFolderShouldBeIsSurvived)
{
    QueueHarness h;
    BeaconLogCapture log;
    // A plain file occupies the queue folder's path, so every event write fails.
    std::ofstream(h.folder) << "in the way";
    auto queue = h.make();
    QueueHarness::addEvents(*queue, 3);
    QueueHarness::flush(*queue);

    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_EQ(h.server->requestCount(), 0u);
    // One log line per failed write. The queue reports empty and sends nothing, the file stays in
    // place, and no temporaries are left behind.
    EXPECT_EQ(log.linesStartingWith("[Beacon] Could not write file ").size(), 3u);
    EXPECT_TRUE(fs::is_regular_file(h.folder));
    EXPECT_TRUE(leftoverTemporaries(h.temp.path()).empty());
}

TEST(Reliability, WritesThatFailLoseOnlyTheirOwnEventAndLeaveNoPartialFile)
{
    QueueHarness h;
    BeaconLogCapture log;
    auto queue = h.make();
    const auto before = QueueHarness::addEvents(*queue, 3);
    const auto aside = h.temp / "aside";
    // Moving the folder aside and putting a file in its place makes only the next two writes fail.
    // The first three events stay safe in the moved folder.
    fs::rename(h.folder, aside);
    std::ofstream(h.folder) << "in the way";

    QueueHarness::addEvents(*queue, 2, "lost_");

    // Restoring the folder lets later writes succeed again.
    fs::remove(h.folder);
    fs::rename(aside, h.folder);
    const auto after = QueueHarness::addEvents(*queue, 2, "after_");
    while (queue->depth() > 0) {
        QueueHarness::flush(*queue);
    }

    EXPECT_EQ(log.linesStartingWith("[Beacon] Could not write file ").size(), 2u);
    auto expected = before;
    expected.insert(expected.end(), after.begin(), after.end());
    // The server gets the first three and the last two events in order, and none of the lost_
    // events.
    EXPECT_EQ(h.server->ledger(), expected);
    EXPECT_TRUE(leftoverTemporaries(h.temp.path()).empty());
}

TEST(Reliability, CorruptEntriesAndForeignNamesDoNotStopValidEvents)
{
    QueueHarness h;
    std::vector<std::string> uuids;
    {
        auto queue = h.make();
        uuids = QueueHarness::addEvents(*queue, 3);
    }
    // Files 1.5 to 5.5 have entry-like names but broken content: empty, cut JSON, binary bytes, an
    // object without event fields, and an array.
    std::ofstream(h.folder / "1.5") << "";
    std::ofstream(h.folder / "2.5") << R"({"event":"cut","distinct_id":"u","uui)";
    std::ofstream(h.folder / "3.5", std::ios::binary) << std::string("\x00\xff\xfe\x01\x89PNG", 8);
    std::ofstream(h.folder / "4.5") << R"({"foo":1})";
    std::ofstream(h.folder / "5.5") << R"(["event","distinct_id"])";
    // README.md does not look like an entry, so it must be left alone. The leftover temporary must
    // be removed.
    std::ofstream(h.folder / "README.md") << "# not an event";
    std::ofstream(h.folder / ".1700000000.0.tmp-a1b2c3") << R"({"event":"half)";
    // A directory carrying an entry-like name must not stop the scan either.
    fs::create_directory(h.folder / "6.5");

    auto queue = h.make();
    while (queue->depth() > 0) {
        QueueHarness::flush(*queue);
    }

    // Only the three real events reach the server, and each broken entry is deleted.
    EXPECT_EQ(h.server->ledger(), uuids);
    for (const auto* gone : {"1.5", "2.5", "3.5", "4.5", "5.5", ".1700000000.0.tmp-a1b2c3"}) {
        EXPECT_FALSE(fs::exists(h.folder / gone)) << gone;
    }
    EXPECT_TRUE(fs::exists(h.folder / "README.md"));
}

TEST(Reliability, AFullQueueWhileOfflineDropsExactlyTheOldest)
{
    QueueHarness h;
    BeaconLogCapture log;
    // Room for five events and flushAt 1, while the reachability flags are 0, so nothing can be
    // sent.
    h.config->setMaxQueueSize(5);
    h.config->setFlushAt(1);
    h.source->setFlags(0);
    auto queue = h.make();
    queue->start(false, true);
    h.settle();

    // Eight adds into room for five drop the three oldest, with one log line each.
    const auto uuids = QueueHarness::addEvents(*queue, 8);
    EXPECT_EQ(h.server->requestCount(), 0u);
    EXPECT_EQ(queue->droppedEventCount(), 3u);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Queue is full, dropping oldest event").size(), 3u);

    // Once reachable, the five kept events, which are the last five added, go out in order.
    h.source->setFlags(Flag::reachable);
    h.settle();
    ASSERT_TRUE(queue->waitUntilIdle());

    EXPECT_EQ(h.server->ledger(), std::vector<std::string>(uuids.begin() + 3, uuids.end()));
    EXPECT_EQ(queue->depth(), 0u);
}

// Several threads add while the timer, explicit flushes and reachability changes run and the server
// answers at random. Built to be run under ThreadSanitizer as well.
TEST(Reliability, ConcurrentProducersTimerFlushesAndReachabilityLoseNothing)
{
    QueueHarness h(300ms);
    // A fixed seed makes the random answer sequence repeat on every run.
    std::mt19937 random(20240613);
    std::atomic<bool> settled{false};
    // Until settled is set, the responder picks among eight outcomes. 500, 429, 400, a dropped
    // connection and a 20 ms delay get one each, and 200 gets the remaining three.
    h.server->setResponder([&](const RecordedRequest&) {
        if (settled) {
            return Reply::withStatus(200);
        }
        switch (random() % 8) {
        case 0:
            return Reply::withStatus(500);
        case 1:
            return Reply::withStatus(429);
        case 2:
            return Reply::withStatus(400);
        case 3:
            return Reply::dropped();
        case 4:
            return Reply::delayed(20ms);
        default:
            return Reply::withStatus(200);
        }
    });
    // A small flushAt and batch size force many batches. The very large maximum queue size keeps
    // the queue-full rule from dropping anything, so every event must arrive.
    h.config->setFlushAt(3);
    h.config->setMaxBatchSize(4);
    h.config->setMaxQueueSize(100'000);
    h.config->setFlushIntervalSeconds(1);
    auto events = h.make();
    // A second queue on the snapshot endpoint, with its own folder, runs alongside and shares the
    // server and the threads.
    auto snapshots = h.make(BeaconApiEndpoint::snapshot, h.temp / "beacon.replayFolder");
    events->start(false, false);
    snapshots->start(false, false);

    std::atomic<bool> running{true};
    // Advances the harness main clock in 100 ms steps until running is cleared, so timer flushes
    // keep firing.
    std::thread mainThread([&] {
        while (running) {
            h.main->advance(100ms);
            std::this_thread::yield();
        }
    });
    // Toggles reachability 20 times and then leaves it reachable, so both queues end able to send.
    std::thread flipper([&] {
        for (int i = 0; i < 20; ++i) {
            h.source->setFlags(i % 2 == 0 ? 0u : Flag::reachable);
            std::this_thread::sleep_for(2ms);
        }
        h.source->setFlags(Flag::reachable);
    });
    // Calls take(4) directly whenever a queue allows a flush, racing the timer-driven sends.
    std::thread flusher([&] {
        for (int i = 0; i < 50; ++i) {
            for (auto* queue : {events.get(), snapshots.get()}) {
                if (queue->canFlush()) {
                    queue->take(4);
                }
            }
            std::this_thread::sleep_for(1ms);
        }
    });

    constexpr int kProducers = 4;
    constexpr int kPerProducer = 25;
    std::vector<std::vector<std::string>> produced(kProducers);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // Every fifth event of each producer goes to the snapshot queue and the rest to the events
        // queue. produced keeps each producer's uuids for the final check.
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                auto e = QueueHarness::event("p" + std::to_string(p) + "_" + std::to_string(i));
                produced[p].push_back(e.uuid.uuidString());
                (i % 5 == 0 ? snapshots : events)->add(e);
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    flusher.join();
    flipper.join();

    std::vector<std::string> all;
    for (const auto& list : produced) {
        all.insert(all.end(), list.begin(), list.end());
    }
    // From here on the server answers 200 to everything. The test waits up to 60 s for both queues
    // to empty and for every uuid to arrive.
    settled = true;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline
        && !(events->depth() == 0 && snapshots->depth() == 0 && allReceived(*h.server, all))) {
        std::this_thread::sleep_for(5ms);
    }
    running = false;
    mainThread.join();
    events->stop();
    snapshots->stop();
    ASSERT_TRUE(events->waitUntilIdle());
    ASSERT_TRUE(snapshots->waitUntilIdle());

    EXPECT_TRUE(allReceived(*h.server, all));
    EXPECT_EQ(events->depth() + snapshots->depth(), 0u);
    EXPECT_EQ(events->droppedEventCount() + snapshots->droppedEventCount(), 0u);
    // The events queue never had two /batch requests in flight at once, and the snapshot queue had
    // at most one under /s/.
    EXPECT_EQ(h.server->maxConcurrentRequests("/batch"), 1);
    EXPECT_LE(h.server->maxConcurrentRequests("/s/"), 1);
}
