/*
 * Drives the upload of queued events for one endpoint. Events are serialised to JSON and stored
 * through BeaconFileBackedQueue, and batches are read back from its head and handed to a consumer,
 * by default the API's batch or snapshot call. All state lives in a shared State object that
 * BeaconQueue forwards to. Asynchronous callbacks hold State strongly for work already under way
 * and weakly for the timer, reachability and stored consumers. A flush starts when the depth
 * reaches flushAt, when the timer ticks, or when Wi-Fi becomes reachable, with one batch in flight
 * at a time. Success removes the batch's files; failure sets a growing pause.
 */
#include "beacon/BeaconQueue.h"

#include "beacon/BeaconLog.h"
#include "platform/JSONSerialization.h"
#include "platform/RepeatingTimer.h"
#include "platform/SerialQueue.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace beacon {

namespace {

namespace Json = platform::JSONSerialization;

// A number as the debug log writes it: "5.0", "7.0", "2.5".
std::string decimalText(double value)
{
    // to_chars writes 5 as "5", so ".0" is added to give "5.0"; 2.5 stays "2.5".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

// A date as the debug log writes it: "2023-11-14 22:13:25 +0000".
std::string dateText(Date date)
{
    // Floors to whole seconds and formats in UTC through gmtime_r, so 1700000000.9 s prints as
    // "2023-11-14 22:13:20 +0000".
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return buffer;
}

std::chrono::milliseconds intervalOf(double seconds)
{
    // Truncates to whole milliseconds and clamps at 1 ms: 15 s gives 15000 ms, while 0.0004 s or a
    // negative value gives 1 ms.
    const auto millis = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0));
    return std::max(millis, std::chrono::milliseconds(1));
}

} // namespace

struct BeaconQueue::State : std::enable_shared_from_this<State> {
    State(std::shared_ptr<BeaconConfig> config, std::shared_ptr<BeaconApi> api, BeaconApiEndpoint endpoint,
        std::shared_ptr<Reachability> reachability, const std::filesystem::path& folder,
        const std::optional<std::filesystem::path>& oldQueue, std::shared_ptr<platform::MainExecutor> main,
        std::shared_ptr<platform::Clock> clock)
        : config(std::move(config))
        , api(std::move(api))
        , endpoint(endpoint)
        , reachability(std::move(reachability))
        , main(std::move(main))
        , clock(clock ? std::move(clock) : platform::systemClock())
        , fileQueue(folder, oldQueue, this->clock)
        , dispatchQueue(endpoint == BeaconApiEndpoint::batch ? "beacon.queue.batch" : "beacon.queue.snapshot")
    {
    }

    const std::shared_ptr<BeaconConfig> config;
    const std::shared_ptr<BeaconApi> api;
    const BeaconApiEndpoint endpoint;
    const std::shared_ptr<Reachability> reachability;
    const std::shared_ptr<platform::MainExecutor> main;
    const std::shared_ptr<platform::Clock> clock;
    BeaconFileBackedQueue fileQueue;

    std::mutex pausedLock;
    // Written under pausedLock by the reachability handlers, and read without that lock in
    // canFlush.
    std::atomic<bool> paused{false};

    mutable std::mutex backoffLock;
    // pausedUntil and retryCount together form the backoff and change only under backoffLock.
    std::optional<Date> pausedUntil;
    double retryCount = 0;

    mutable std::mutex isFlushingLock;
    mutable std::condition_variable flushingEnded;
    // Set in take and cleared in endFlush, both under isFlushingLock, so waitUntilIdle's wait sees
    // each change.
    std::atomic<bool> isFlushing{false};

    std::mutex timerLock;
    std::unique_ptr<platform::RepeatingTimer> timer;
    bool stopped = false;

    // Keeps store and trim of one add together, so that concurrent adds trim exactly the excess.
    std::mutex addLock;
    // Counts events dropped by the size limit; droppedEventCount reports it.
    std::atomic<std::uint64_t> dropped{0};

    Reachability::Watch watch;

    platform::SerialQueue dispatchQueue;

    void add(const BeaconEvent& event)
    {
        std::string error;
        // An unserialisable event is logged and never stored.
        const auto bytes = Json::data(event.toJSON(), &error);
        if (!bytes) {
            beaconLog("[Beacon] Tried to queue unserialisable BeaconEvent " + error);
            return;
        }
        std::size_t depth = 0;
        {
            std::lock_guard lock(addLock);
            fileQueue.add(*bytes);
            // The new event is safely stored before anything is given up for it.
            const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(config->maxQueueSize(), 1));
            while (fileQueue.depth() > limit) {
                beaconLog("[Beacon] Queue is full, dropping oldest event");
                fileQueue.deleteAt(0);
                ++dropped;
            }
            // Read inside the lock, so the logged depth includes this event and the trim.
            depth = fileQueue.depth();
        }
        beaconLog("[Beacon] Queued event '" + event.event + "'. Depth: " + std::to_string(depth));
        flushIfAtThreshold();
    }

    void flushIfAtThreshold()
    {
        const auto flushAt = config->flushAt();
        // Example: with flushAt 20, a depth of 20 starts a take of up to maxBatchSize events.
        if (static_cast<std::int64_t>(fileQueue.depth()) >= flushAt && canFlush()) {
            take(maxBatchSize(), sendConsumer());
        }
    }

    std::size_t maxBatchSize() const
    {
        // A maxBatchSize of zero or less is read as 1.
        return static_cast<std::size_t>(std::max<std::int64_t>(config->maxBatchSize(), 1));
    }

    bool canFlush()
    {
        if (isFlushing) {
            beaconLog("[Beacon] Already flushing");
            return false;
        }
        if (paused) {
            beaconLog("[Beacon] The queue is paused due to the reachability check");
            return false;
        }
        std::optional<Date> until;
        {
            std::lock_guard lock(backoffLock);
            // The deadline is copied under the lock; the comparison and the log run outside it.
            until = pausedUntil;
        }
        if (until && *until > clock->now()) {
            beaconLog("[Beacon] The queue is paused until `" + dateText(*until) + "`");
            return false;
        }
        return true;
    }

    void take(std::size_t count, Consumer consumer)
    {
        {
            // Only one batch at a time: a take while another is being read or sent does nothing.
            std::lock_guard lock(isFlushingLock);
            // isFlushing is set here, before dispatch, so a take racing with this one returns.
            // Only endFlush clears it, so every consumer must call its completion, or later takes
            // do nothing.
            if (isFlushing) {
                return;
            }
            isFlushing = true;
        }
        // The read and the consumer run on the serial dispatch queue; the captured shared pointer
        // keeps State alive until then.
        dispatchQueue.async([self = shared_from_this(), count, consumer = std::move(consumer)] {
            self->readAndConsume(count, consumer);
        });
    }

    void readAndConsume(std::size_t count, const Consumer& consumer)
    {
        // The peek result is shared so that the completion can later remove exactly the names
        // passed over, whatever was added meanwhile.
        auto peeked = std::make_shared<BeaconFileBackedQueue::Peeked>(fileQueue.peek(std::max<std::size_t>(count, 1)));
        std::vector<BeaconEventPtr> events;
        for (const auto& blob : peeked->blobs) {
            const auto json = Json::jsonObject(blob);
            // Blobs that are not JSON objects or valid events are skipped, but their names stay in
            // peeked->names, so a successful completion removes them with the batch.
            if (!json || !json->is_object()) {
                continue;
            }
            if (auto event = BeaconEvent::fromJSON(*json)) {
                events.push_back(std::move(event));
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        Completion completion = [self = shared_from_this(), peeked, done](bool success) {
            // done makes the completion act once. A second call returns here, such as the catch
            // below after a consumer that completed and then threw.
            if (done->exchange(true)) {
                return;
            }
            // On failure nothing is removed, and a later flush reads the same entries again.
            if (success && !peeked->blobs.empty()) {
                // Exactly the entries this batch passed over, wherever they are in the list by now.
                self->fileQueue.remove(peeked->names);
                beaconLog("[Beacon] Completed!");
            }
            self->endFlush();
        };
        try {
            // A consumer that throws counts as a failed batch.
            consumer(std::move(events), completion);
        } catch (...) {
            completion(false);
        }
    }

    void endFlush()
    {
        {
            std::lock_guard lock(isFlushingLock);
            isFlushing = false;
        }
        // Notifies after releasing the lock; waitUntilIdle rechecks isFlushing under that same
        // lock.
        flushingEnded.notify_all();
    }

    Consumer sendConsumer()
    {
        // The consumer holds State weakly. When State is gone, or the batch is empty, it reports
        // success so the flush ends; an empty batch made only of unparsable blobs thereby removes
        // those entries.
        std::weak_ptr<State> weak = weak_from_this();
        return [weak](std::vector<BeaconEventPtr> events, Completion completion) {
            auto self = weak.lock();
            if (!self || events.empty()) {
                completion(true);
                return;
            }
            self->sendBatch(std::move(events), std::move(completion));
        };
    }

    void sendBatch(std::vector<BeaconEventPtr> events, Completion completion)
    {
        beaconLog("[Beacon] Sending batch of " + std::to_string(events.size()) + " events to Beacon");
        // The handler holds State strongly until the API answers, so State still exists when the
        // result arrives.
        auto handle = [self = shared_from_this(), completion = std::move(completion)](BeaconBatchUploadInfo info) {
            self->handleUploadResult(info.statusCode, completion);
        };
        if (endpoint == BeaconApiEndpoint::snapshot) {
            api->snapshot(events, std::move(handle));
        } else {
            api->batch(events, std::move(handle));
        }
    }

    void handleUploadResult(std::optional<int> statusCode, const Completion& completion)
    {
        // Success clears the retry count, so the next failure starts the backoff again at 5
        // seconds.
        if (isDelivered(statusCode)) {
            {
                std::lock_guard lock(backoffLock);
                retryCount = 0;
            }
            completion(true);
            return;
        }
        double delay = 0;
        double failures = 0;
        {
            std::lock_guard lock(backoffLock);
            retryCount += 1;
            failures = retryCount;
            // The delay grows by 5 seconds per consecutive failure, capped at 30: failures 1, 2
            // and 6 give 5, 10 and 30 seconds. canFlush refuses until pausedUntil has passed.
            delay = std::min(retryCount * 5.0, 30.0);
            pausedUntil = clock->now()
                + std::chrono::duration_cast<platform::Clock::WallTime::duration>(std::chrono::duration<double>(delay));
        }
        beaconLog("[Beacon] Pausing queue consumption for " + decimalText(delay) + " seconds due to "
            + decimalText(failures) + " API failure(s).");
        completion(false);
    }

    void onReachable(Reachability& monitor)
    {
        const bool wifi = monitor.connection() == Reachability::Connection::wifi;
        {
            std::lock_guard lock(pausedLock);
            // In the wifi data mode, any connection other than Wi-Fi keeps the queue paused;
            // otherwise reachability unpauses it.
            if (config->dataMode() == BeaconConfig::BeaconDataMode::wifi && !wifi) {
                beaconLog("[Beacon] Queue is paused because its not in WiFi mode");
                paused = true;
            } else {
                paused = false;
            }
        }
        // Only a Wi-Fi connection starts a flush here; on other connections the next tick or
        // threshold does.
        if (wifi && !isFlushing && canFlush()) {
            take(maxBatchSize(), sendConsumer());
        }
    }

    void onUnreachable()
    {
        std::lock_guard lock(pausedLock);
        beaconLog("[Beacon] Queue is paused because network is unreachable");
        paused = true;
    }

    void tick()
    {
        if (!isFlushing && canFlush()) {
            take(maxBatchSize(), sendConsumer());
        }
    }

    void start(bool disableReachability, bool disableTimer)
    {
        if (!disableReachability && reachability) {
            std::weak_ptr<State> weak = weak_from_this();
            watch = reachability->watch(
                [weak](Reachability& monitor) {
                    if (auto self = weak.lock()) {
                        self->onReachable(monitor);
                    }
                },
                [weak](Reachability&) {
                    if (auto self = weak.lock()) {
                        self->onUnreachable();
                    }
                });
            // A monitoring failure is logged, and the queue carries on without reachability
            // updates.
            try {
                reachability->startMonitoring();
            } catch (const std::exception& error) {
                beaconLog(std::string("[Beacon] Error: Unable to monitor network reachability: ") + error.what());
            }
        }
        if (!disableTimer && main) {
            std::lock_guard lock(timerLock);
            // The timer is made once and only while not stopped. It ticks on the main executor
            // every flushIntervalSeconds and holds State weakly.
            if (!stopped && !timer) {
                std::weak_ptr<State> weak = weak_from_this();
                timer = std::make_unique<platform::RepeatingTimer>(main, intervalOf(config->flushIntervalSeconds()), [weak] {
                    if (auto self = weak.lock()) {
                        self->tick();
                    }
                });
                timer->start();
            }
        }
    }

    void stop()
    {
        std::lock_guard lock(timerLock);
        // A start after this (or one racing with it) makes no timer.
        stopped = true;
        if (timer) {
            timer->stop();
            timer.reset();
        }
    }
};

BeaconQueue::BeaconQueue(std::shared_ptr<BeaconConfig> config, std::shared_ptr<BeaconApi> api, BeaconApiEndpoint endpoint,
    std::shared_ptr<Reachability> reachability, std::filesystem::path folder, std::optional<std::filesystem::path> oldQueue,
    std::shared_ptr<platform::MainExecutor> main, std::shared_ptr<platform::Clock> clock)
    : state_(std::make_shared<State>(std::move(config), std::move(api), endpoint, std::move(reachability), folder, oldQueue,
        std::move(main), std::move(clock)))
{
}

BeaconQueue::~BeaconQueue()
{
    // Stops the timer, then drops the reachability watch. State lives on while dispatched work or
    // pending uploads still hold it.
    stop();
    state_->watch.reset();
}

void BeaconQueue::start(bool disableReachabilityForTesting, bool disableQueueTimerForTesting)
{
    state_->start(disableReachabilityForTesting, disableQueueTimerForTesting);
}

void BeaconQueue::stop()
{
    state_->stop();
}

void BeaconQueue::add(const BeaconEvent& event)
{
    state_->add(event);
}

void BeaconQueue::flushIfAtThreshold()
{
    state_->flushIfAtThreshold();
}

bool BeaconQueue::canFlush()
{
    return state_->canFlush();
}

void BeaconQueue::take(std::size_t count)
{
    // Uses the default consumer, which uploads to this queue's endpoint.
    state_->take(count, state_->sendConsumer());
}

void BeaconQueue::take(std::size_t count, Consumer consumer)
{
    state_->take(count, std::move(consumer));
}

void BeaconQueue::handleUploadResult(std::optional<int> statusCode, const Completion& completion)
{
    state_->handleUploadResult(statusCode, completion);
}

void BeaconQueue::onReachable(Reachability& monitor)
{
    state_->onReachable(monitor);
}

void BeaconQueue::onUnreachable()
{
    state_->onUnreachable();
}

std::size_t BeaconQueue::depth() const
{
    return state_->fileQueue.depth();
}

BeaconApiEndpoint BeaconQueue::endpoint() const
{
    return state_->endpoint;
}

bool BeaconQueue::isFlushing() const
{
    return state_->isFlushing;
}

bool BeaconQueue::paused() const
{
    return state_->paused;
}

std::optional<Date> BeaconQueue::pausedUntil() const
{
    std::lock_guard lock(state_->backoffLock);
    return state_->pausedUntil;
}

double BeaconQueue::retryCount() const
{
    std::lock_guard lock(state_->backoffLock);
    return state_->retryCount;
}

std::uint64_t BeaconQueue::droppedEventCount() const
{
    return state_->dropped;
}

BeaconFileBackedQueue& BeaconQueue::fileQueue()
{
    return state_->fileQueue;
}

bool BeaconQueue::waitUntilIdle(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(state_->isFlushingLock);
    // Returns false when the limit passes while a flush is still running.
    return state_->flushingEnded.wait_for(lock, limit, [this] { return !state_->isFlushing.load(); });
}

bool BeaconQueue::isDelivered(std::optional<int> statusCode)
{
    // No status, -1 and any 3xx count as not delivered.
    if (!statusCode) {
        return false;
    }
    const int status = *statusCode;
    if (status == -1 || (status >= 300 && status <= 399)) {
        return false;
    }
    // The service could not take the batch now; it is worth sending again later.
    if ((status >= 500 && status <= 599) || status == 408 || status == 429) {
        return false;
    }
    // Anything else counts as delivered, including 2xx and other 4xx such as 400 or 404, so that
    // batch's entries are removed rather than retried.
    return true;
}

} // namespace beacon
