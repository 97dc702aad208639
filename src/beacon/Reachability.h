#pragma once

#include "beacon/ReachabilityError.h"
#include "platform/MainExecutor.h"
#include "platform/NotificationCenter.h"
#include "platform/ReachabilitySource.h"
#include "platform/SerialQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace beacon {

// Name under which every change is posted, with the monitor as the object.
inline constexpr const char* kReachabilityChangedNotificationName = "reachabilityChanged";
// A public name that nothing posts; kept for callers that refer to it.
inline constexpr const char* ReachabilityChangedNotification = "ReachabilityChangedNotification";

// Watches whether the network can be reached and tells its owners when that changes: through its
// handlers and by posting "reachabilityChanged". Handlers and the notification run on the
// notification executor (the main thread as set up), never on the monitor's own serial queue.
// Owned through shared_ptr; the source and the posted work hold it only weakly.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    enum class Connection { unavailable, wifi, cellular };
    static constexpr Connection none = Connection::unavailable;
    enum class NetworkStatus { notReachable, reachableViaWiFi, reachableViaWWAN };

    using Handler = std::function<void(Reachability&)>;

    // Keeps one pair of watching handlers installed for as long as it lives (move-only).
    class Watch {
    public:
        Watch() = default;
        Watch(Watch&& other) noexcept;
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch();
        void reset();

    private:
        friend class Reachability;
        Watch(std::weak_ptr<Reachability> monitor, std::uint64_t id);
        std::weak_ptr<Reachability> monitor_;
        std::uint64_t id_ = 0;
    };

    // A monitor of the network as a whole (the zero address) over `source`. Without a notification
    // executor the handlers run on the monitor's serial queue.
    static std::shared_ptr<Reachability> create(std::shared_ptr<platform::ReachabilitySource> source,
        std::shared_ptr<platform::MainExecutor> notificationQueue,
        std::shared_ptr<platform::NotificationCenter> notificationCenter = platform::NotificationCenter::defaultCenter());
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The one owner's pair of handlers (either may be empty).
    void setWhenReachable(Handler handler);
    void setWhenUnreachable(Handler handler);
    Handler whenReachable() const;
    Handler whenUnreachable() const;
    // Further pairs of handlers, so that several owners can follow the same monitor. They run after
    // the owner's pair, in the order they were added.
    [[nodiscard]] Watch watch(Handler whenReachable, Handler whenUnreachable);

    std::shared_ptr<platform::NotificationCenter> notificationCenter() const;
    void setNotificationCenter(std::shared_ptr<platform::NotificationCenter> center);

    // Starts delivering changes; a second call while running returns at once. Throws
    // ReachabilityError when the source cannot be watched. A failed first read of the flags does
    // not end the monitoring: the flags stay unknown (not reachable) until the source reports.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;

    // `wifi` while the flags say reachable, else `unavailable`; reads the flags first when none are
    // known yet (a failed read counts as not reachable).
    Connection connection();
    Connection currentReachabilityStatus() { return connection(); }
    std::string currentReachabilityString() { return description(connection()); }

    std::optional<platform::ReachabilityFlags> flags() const;
    // Returns once the changes the source has reported so far have been taken in (their handlers
    // may still be waiting on the notification executor).
    void waitUntilIdle();

    static std::string description(Connection connection);
    static std::string description(NetworkStatus status);
    // The reachable rule: reachable, and either no connection is required or one is made on traffic
    // or on demand without intervention. Unknown flags are not reachable.
    static bool isReachable(std::optional<platform::ReachabilityFlags> flags);
    // "-R -------" style text of the flags, "unavailable flags" when unknown.
    static std::string describeFlags(std::optional<platform::ReachabilityFlags> flags);

private:
    struct Watcher {
        std::uint64_t id;
        Handler whenReachable;
        Handler whenUnreachable;
    };

    Reachability(std::shared_ptr<platform::ReachabilitySource> source,
        std::shared_ptr<platform::MainExecutor> notificationQueue,
        std::shared_ptr<platform::NotificationCenter> notificationCenter);

    // These three run on the serial queue only.
    void refreshFlags();
    void receive(platform::ReachabilityFlags flags);
    void store(platform::ReachabilityFlags flags);

    void notify();
    void changeStep();
    void removeWatch(std::uint64_t id);

    std::shared_ptr<platform::ReachabilitySource> source_;
    std::shared_ptr<platform::MainExecutor> notificationQueue_;
    std::unique_ptr<platform::SerialQueue> serialQueue_;

    mutable std::mutex handlersMutex_;
    Handler whenReachable_;
    Handler whenUnreachable_;
    std::vector<Watcher> watchers_;
    std::uint64_t nextWatchId_ = 1;
    std::shared_ptr<platform::NotificationCenter> notificationCenter_;

    mutable std::mutex flagsMutex_;
    std::optional<platform::ReachabilityFlags> flags_;

    mutable std::mutex monitorMutex_;
    bool notifierRunning_ = false;
};

} // namespace beacon
