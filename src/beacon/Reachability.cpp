/*
 * Tracks network reachability from a platform source and tells listeners when it changes. Flag
 * reports from the source are hopped onto a private serial queue and stored under flagsMutex_. On
 * any change, the handlers run on the notification queue, or inline when there is none: first the
 * main handler, then each watcher's handler, then a post to the notification center. Watch tokens
 * are move-only and remove their watcher when destroyed. The object is made through create() so
 * that weak_from_this works for the callbacks and the watches.
 */
#include "beacon/Reachability.h"

namespace beacon {

namespace Flag = platform::ReachabilityFlag;
using platform::ReachabilityFlags;

Reachability::Watch::Watch(std::weak_ptr<Reachability> monitor, std::uint64_t id)
    : monitor_(std::move(monitor))
    , id_(id)
{
}

// The moved-from watch gets id 0, which reset() treats as empty, so only one of the two ever
// removes the watcher.
Reachability::Watch::Watch(Watch&& other) noexcept
    : monitor_(std::move(other.monitor_))
    , id_(std::exchange(other.id_, 0))
{
}

Reachability::Watch& Reachability::Watch::operator=(Watch&& other) noexcept
{
    // Self-assignment is skipped; otherwise reset() would remove the watcher that this watch still
    // names.
    if (this != &other) {
        reset();
        monitor_ = std::move(other.monitor_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

Reachability::Watch::~Watch()
{
    reset();
}

void Reachability::Watch::reset()
{
    if (id_ == 0) {
        return;
    }
    // If the monitor is already gone, there is nothing left to remove.
    if (auto monitor = monitor_.lock()) {
        monitor->removeWatch(id_);
    }
    monitor_.reset();
    id_ = 0;
}

std::shared_ptr<Reachability> Reachability::create(std::shared_ptr<platform::ReachabilitySource> source,
    std::shared_ptr<platform::MainExecutor> notificationQueue,
    std::shared_ptr<platform::NotificationCenter> notificationCenter)
{
    return std::shared_ptr<Reachability>(
        new Reachability(std::move(source), std::move(notificationQueue), std::move(notificationCenter)));
}

Reachability::Reachability(std::shared_ptr<platform::ReachabilitySource> source,
    std::shared_ptr<platform::MainExecutor> notificationQueue,
    std::shared_ptr<platform::NotificationCenter> notificationCenter)
    : source_(std::move(source))
    , notificationQueue_(std::move(notificationQueue))
    , serialQueue_(std::make_unique<platform::SerialQueue>("beacon.reachability"))
    , notificationCenter_(std::move(notificationCenter))
{
}

Reachability::~Reachability()
{
    // Stops the source. Reports still queued find the weak pointer expired and are ignored.
    stopMonitoring();
}

void Reachability::setWhenReachable(Handler handler)
{
    std::lock_guard lock(handlersMutex_);
    whenReachable_ = std::move(handler);
}

void Reachability::setWhenUnreachable(Handler handler)
{
    std::lock_guard lock(handlersMutex_);
    whenUnreachable_ = std::move(handler);
}

Reachability::Handler Reachability::whenReachable() const
{
    std::lock_guard lock(handlersMutex_);
    return whenReachable_;
}

Reachability::Handler Reachability::whenUnreachable() const
{
    std::lock_guard lock(handlersMutex_);
    return whenUnreachable_;
}

Reachability::Watch Reachability::watch(Handler whenReachable, Handler whenUnreachable)
{
    std::lock_guard lock(handlersMutex_);
    // Ids only grow, so a later watch never reuses the id of a removed one; removeWatch relies on
    // this to erase a single entry.
    const auto id = nextWatchId_++;
    watchers_.push_back(Watcher{id, std::move(whenReachable), std::move(whenUnreachable)});
    return Watch(weak_from_this(), id);
}

void Reachability::removeWatch(std::uint64_t id)
{
    std::lock_guard lock(handlersMutex_);
    std::erase_if(watchers_, [id](const Watcher& watcher) { return watcher.id == id; });
}

std::shared_ptr<platform::NotificationCenter> Reachability::notificationCenter() const
{
    std::lock_guard lock(handlersMutex_);
    return notificationCenter_;
}

void Reachability::setNotificationCenter(std::shared_ptr<platform::NotificationCenter> center)
{
    std::lock_guard lock(handlersMutex_);
    notificationCenter_ = std::move(center);
}

void Reachability::startMonitoring()
{
    {
        std::lock_guard lock(monitorMutex_);
        // A second start while the source is running does nothing.
        if (notifierRunning_) {
            return;
        }
        std::weak_ptr<Reachability> weak = weak_from_this();
        // The callback does no work itself; it posts the flags to the serial queue. It holds the
        // object only weakly, both when posting and when the task runs, so a report arriving
        // during or after destruction is dropped.
        const auto code = source_->start([weak](ReachabilityFlags flags) {
            if (auto self = weak.lock()) {
                self->serialQueue_->async([weak, flags] {
                    if (auto monitor = weak.lock()) {
                        monitor->receive(flags);
                    }
                });
            }
        });
        // A non-zero code means the source failed to start: it is stopped again and the error is
        // thrown, which leaves notifierRunning_ false.
        if (code != 0) {
            source_->stop();
            throw ReachabilityError(ReachabilityError::Kind::unableToSetCallback, code);
        }
        notifierRunning_ = true;
    }
    // Reads the current flags once, right away, so listeners hear the first state without waiting
    // for the source's first report. A failed read is swallowed.
    serialQueue_->sync([this] {
        try {
            refreshFlags();
        } catch (const ReachabilityError&) {
            // The source keeps reporting; the flags stay unknown until it does.
        }
    });
}

void Reachability::stopMonitoring()
{
    std::lock_guard lock(monitorMutex_);
    source_->stop();
    notifierRunning_ = false;
}

bool Reachability::isMonitoring() const
{
    std::lock_guard lock(monitorMutex_);
    return notifierRunning_;
}

Reachability::Connection Reachability::connection()
{
    // Reads the flags now only when none have arrived yet. The result is only ever wifi or
    // unavailable, never cellular.
    if (!flags()) {
        serialQueue_->sync([this] {
            try {
                refreshFlags();
            } catch (const ReachabilityError&) {
                // Unknown flags count as not reachable.
            }
        });
    }
    return isReachable(flags()) ? Connection::wifi : Connection::unavailable;
}

void Reachability::waitUntilIdle()
{
    // An empty synchronous task returns only after the tasks queued before it on the serial queue
    // have run.
    serialQueue_->sync([] {});
}

std::optional<ReachabilityFlags> Reachability::flags() const
{
    std::lock_guard lock(flagsMutex_);
    return flags_;
}

void Reachability::refreshFlags()
{
    const auto reading = source_->readFlags();
    if (!reading.flags) {
        throw ReachabilityError(ReachabilityError::Kind::unableToGetFlags, reading.errorCode);
    }
    // Goes through receive so that a reading taken on demand also notifies listeners when it
    // differs.
    receive(*reading.flags);
}

void Reachability::receive(ReachabilityFlags flags)
{
    std::optional<ReachabilityFlags> old;
    {
        std::lock_guard lock(flagsMutex_);
        old = flags_;
        flags_ = flags;
    }
    // The first reading always counts as a change. So does any difference in any flag bit, even
    // one that leaves reachability the same.
    if (!old || *old != flags) {
        notify();
    }
}

void Reachability::notify()
{
    // Without a notification queue, the handlers run right here; for source reports and
    // startMonitoring's first reading, that means on the serial queue.
    if (!notificationQueue_) {
        changeStep();
        return;
    }
    std::weak_ptr<Reachability> weak = weak_from_this();
    notificationQueue_->post([weak] {
        if (auto self = weak.lock()) {
            self->changeStep();
        }
    });
}

void Reachability::changeStep()
{
    if (!flags()) {
        serialQueue_->sync([this] {
            try {
                refreshFlags();
            } catch (const ReachabilityError&) {
            }
        });
    }
    const bool reachable = isReachable(flags());
    // Handlers and the center are copied under the lock and called after it is released. A handler
    // may therefore call watch(), the setters, or drop a Watch without deadlocking on
    // handlersMutex_.
    std::vector<Handler> handlers;
    std::shared_ptr<platform::NotificationCenter> center;
    {
        std::lock_guard lock(handlersMutex_);
        handlers.push_back(reachable ? whenReachable_ : whenUnreachable_);
        for (const auto& watcher : watchers_) {
            handlers.push_back(reachable ? watcher.whenReachable : watcher.whenUnreachable);
        }
        center = notificationCenter_;
    }
    for (const auto& handler : handlers) {
        if (handler) {
            handler(*this);
        }
    }
    if (center) {
        center->post(kReachabilityChangedNotificationName, this);
    }
}

bool Reachability::isReachable(std::optional<ReachabilityFlags> flags)
{
    if (!flags) {
        return false;
    }
    const auto has = [&](ReachabilityFlags flag) { return (*flags & flag) != 0; };
    // For example, R plus c plus C counts as reachable. R plus c plus C plus i does not, and R
    // plus c alone does not.
    if (!has(Flag::reachable)) {
        return false;
    }
    if (!has(Flag::connectionRequired)) {
        return true;
    }
    return (has(Flag::connectionOnTraffic) || has(Flag::connectionOnDemand)) && !has(Flag::interventionRequired);
}

std::string Reachability::describeFlags(std::optional<ReachabilityFlags> flags)
{
    if (!flags) {
        return "unavailable flags";
    }
    const auto letter = [&](ReachabilityFlags flag, char shown) { return (*flags & flag) != 0 ? shown : '-'; };
    // Gives a fixed 10-character text; for example, reachable with a direct local address gives
    // "-R -----ld".
    std::string text = "-";
    text += letter(Flag::reachable, 'R');
    text += ' ';
    text += letter(Flag::connectionRequired, 'c');
    text += letter(Flag::transientConnection, 't');
    text += letter(Flag::interventionRequired, 'i');
    text += letter(Flag::connectionOnTraffic, 'C');
    text += letter(Flag::connectionOnDemand, 'D');
    text += letter(Flag::isLocalAddress, 'l');
    text += letter(Flag::isDirect, 'd');
    return text;
}

std::string Reachability::description(Connection connection)
{
    switch (connection) {
    case Connection::unavailable:
        return "No Connection";
    case Connection::wifi:
        return "WiFi";
    case Connection::cellular:
        return "Cellular";
    }
    // Reached only for a value outside the named cases.
    return "No Connection";
}

std::string Reachability::description(NetworkStatus status)
{
    switch (status) {
    case NetworkStatus::notReachable:
        return "No Connection";
    case NetworkStatus::reachableViaWiFi:
        return "WiFi";
    case NetworkStatus::reachableViaWWAN:
        return "Cellular";
    }
    return "No Connection";
}

} // namespace beacon
