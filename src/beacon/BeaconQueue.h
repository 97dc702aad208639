#pragma once

#include "beacon/BeaconAPIDateFormatter.h"
#include "beacon/BeaconApi.h"
#include "beacon/BeaconApiEndpoint.h"
#include "beacon/BeaconConfig.h"
#include "beacon/BeaconEvent.h"
#include "beacon/BeaconFileBackedQueue.h"
#include "beacon/Reachability.h"
#include "platform/Clock.h"
#include "platform/MainExecutor.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace beacon {

// Takes the captured events, keeps them on disk and sends them in batches: when `flushAt` events
// wait, on a repeating timer, when the network becomes reachable, and on request. After a failed
// upload it pauses for min(5 x consecutive failures, 30) seconds. At most one batch is in flight.
//
// Delivery rule: an answer counts as delivered (the batch is removed) unless it is a redirect
// (300-399), a server error (500-599), 408 or 429, or no answer came at all; those keep the batch
// and back off.
//
// Thread-safe. Uploads that are in flight when the queue is destroyed still finish and remove what
// they delivered.
class BeaconQueue {
public:
    using Completion = std::function<void(bool success)>;
    using Consumer = std::function<void(std::vector<BeaconEventPtr> events, Completion completion)>;

    // Builds the file-backed queue in `folder` (moving in `oldQueue` when given). Timer ticks and the
    // reachability handlers run on `main`; back-off deadlines are read from `clock`.
    BeaconQueue(std::shared_ptr<BeaconConfig> config, std::shared_ptr<BeaconApi> api, BeaconApiEndpoint endpoint,
        std::shared_ptr<Reachability> reachability, std::filesystem::path folder,
        std::optional<std::filesystem::path> oldQueue, std::shared_ptr<platform::MainExecutor> main,
        std::shared_ptr<platform::Clock> clock = platform::systemClock());
    // Stops the timer and the reachability handlers.
    ~BeaconQueue();
    BeaconQueue(const BeaconQueue&) = delete;
    BeaconQueue& operator=(const BeaconQueue&) = delete;

    // Installs the reachability handlers (and starts the monitor) and the flush timer, unless told not to.
    void start(bool disableReachabilityForTesting, bool disableQueueTimerForTesting);
    // Ends the timer: once this returns no tick runs any more. Not to be called from a thread that
    // holds a lock the timer's tick takes.
    void stop();

    // Stores the event, then drops the oldest while more than `maxQueueSize` wait, then flushes when
    // `flushAt` are waiting.
    void add(const BeaconEvent& event);
    void flushIfAtThreshold();
    // Whether a flush may start now; says why not in the debug log.
    bool canFlush();
    // Reads up to `count` events on the queue's own thread and sends them; does nothing while a batch
    // is in flight.
    void take(std::size_t count);
    void take(std::size_t count, Consumer consumer);
    // The delivery rule and back-off for one upload's answer (no status: no answer).
    void handleUploadResult(std::optional<int> statusCode, const Completion& completion);

    // The handlers installed on the reachability monitor (they run on the main executor).
    void onReachable(Reachability& monitor);
    void onUnreachable();

    std::size_t depth() const;
    BeaconApiEndpoint endpoint() const;
    bool isFlushing() const;
    bool paused() const;
    std::optional<Date> pausedUntil() const;
    double retryCount() const;
    // How many stored events the queue-full rule has dropped so far.
    std::uint64_t droppedEventCount() const;
    BeaconFileBackedQueue& fileQueue();

    // Waits (up to `limit`) until no batch is being read or sent; true when idle.
    bool waitUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

    // Which answers count as delivered.
    static bool isDelivered(std::optional<int> statusCode);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace beacon
