/*
 * Reads reachability from getifaddrs and watches for changes on a background thread. start()
 * replaces any running watcher with a new Watcher. It holds an eventfd that wakes the thread and,
 * when it can be opened, a netlink routing socket. The thread polls both, with the poll interval
 * as timeout, and reads the interfaces again after every wake-up or timeout. It calls the callback
 * only when a successful reading differs from the last one. stop() takes the watcher under mutex_,
 * signals the eventfd and joins the thread, or detaches it when called on that thread. The thread
 * shares the Watcher, so its descriptors stay open until both have let it go.
 */
#include "platform/LinuxReachabilitySource.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {

namespace {

bool isUsableAddress(const sockaddr* address)
{
    if (address == nullptr) {
        return false;
    }
    if (address->sa_family == AF_INET) {
        return true;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // IPv6 link-local and loopback addresses are skipped; every IPv4 address counts, because
        // loopback interfaces are already ruled out by the flag check.
        return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

ReachabilityReading readInterfaces()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        // On failure there are no flags, only getifaddrs' errno.
        return ReachabilityReading{std::nullopt, errno};
    }
    ReachabilityFlags flags = 0;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const unsigned int state = entry->ifa_flags;
        // One qualifying entry is enough. When there is none, the reading is zero flags (not
        // reachable) rather than a failure.
        if ((state & IFF_UP) && (state & IFF_RUNNING) && !(state & IFF_LOOPBACK) && isUsableAddress(entry->ifa_addr)) {
            flags = ReachabilityFlag::reachable;
            break;
        }
    }
    ::freeifaddrs(list);
    return ReachabilityReading{flags, 0};
}

int openRoutingSocket()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // Subscribes to link, address and route changes; the messages only wake the thread and are
    // never parsed.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void drain(int fd)
{
    char buffer[8192];
    // Reads until the nonblocking socket is empty, so poll does not report the same notifications
    // again; the contents are discarded.
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

} // namespace

struct LinuxReachabilitySource::Watcher {
    int wakeFd = -1;
    int routingFd = -1;
    std::thread thread;
    std::atomic<std::thread::id> threadId{};

    ~Watcher()
    {
        if (routingFd >= 0) {
            ::close(routingFd);
        }
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }
};

LinuxReachabilitySource::LinuxReachabilitySource(std::chrono::milliseconds pollInterval)
    : pollInterval_(pollInterval)
{
}

LinuxReachabilitySource::~LinuxReachabilitySource()
{
    stop();
}

ReachabilityReading LinuxReachabilitySource::readFlags()
{
    return readInterfaces();
}

std::int32_t LinuxReachabilitySource::start(Callback callback)
{
    // Stopping first means a second start() replaces the old thread and callback instead of
    // running two of them.
    stop();
    auto watcher = std::make_shared<Watcher>();
    watcher->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (watcher->wakeFd < 0) {
        // No thread exists yet; the watcher is dropped here, and its destructor skips the failed
        // descriptor.
        return errno;
    }
    // Without netlink the periodic read still notices changes, only later.
    watcher->routingFd = openRoutingSocket();
    const int timeoutMs = static_cast<int>(pollInterval_.count());
    try {
        // The thread shares the watcher, so that stop() from inside the callback can let it go.
        watcher->thread = std::thread([self = watcher, timeoutMs, callback = std::move(callback)] {
            self->threadId = std::this_thread::get_id();
            std::optional<ReachabilityFlags> last;
            for (;;) {
                pollfd fds[2] = {{self->wakeFd, POLLIN, 0}, {self->routingFd, POLLIN, 0}};
                // Without a netlink socket only the eventfd is polled, so the thread wakes only on
                // stop() or on the timeout (10000 ms by default).
                const int ready = ::poll(fds, self->routingFd >= 0 ? 2 : 1, timeoutMs);
                // On EINTR the loop goes on to read again; any other poll error ends the thread
                // without a callback.
                if (ready < 0 && errno != EINTR) {
                    return;
                }
                // The eventfd is written only by stop(), so any event on it ends the loop.
                if (fds[0].revents != 0) {
                    return;
                }
                if (self->routingFd >= 0 && fds[1].revents != 0) {
                    drain(self->routingFd);
                }
                const auto reading = readInterfaces();
                // Failed readings are skipped and leave last unchanged; the first successful
                // reading is always delivered, because last starts empty.
                if (!reading.flags || reading.flags == last) {
                    continue;
                }
                last = reading.flags;
                callback(*reading.flags);
            }
        });
    } catch (const std::system_error& error) {
        // Thread creation failure gives its error code, or EAGAIN when the code is 0; watcher_
        // stays empty, so a later stop() does nothing.
        return error.code().value() != 0 ? error.code().value() : EAGAIN;
    }
    std::lock_guard lock(mutex_);
    watcher_ = std::move(watcher);
    return 0;
}

void LinuxReachabilitySource::stop()
{
    std::shared_ptr<Watcher> watcher;
    {
        std::lock_guard lock(mutex_);
        // Swapping the watcher out under the lock means that, of concurrent stop() calls, only one
        // signals and joins it.
        watcher.swap(watcher_);
    }
    if (!watcher) {
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(watcher->wakeFd, &one, sizeof one);
    // A thread cannot join itself, hence the detach.
    if (watcher->threadId.load() == std::this_thread::get_id()) {
        // Called from inside the callback: the thread ends on its own once the callback returns.
        watcher->thread.detach();
        return;
    }
    watcher->thread.join();
}

} // namespace platform
