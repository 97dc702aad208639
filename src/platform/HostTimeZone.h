#pragma once

#include "platform/Clock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The host's time zone id, which every analytics event carries. Asking ICU costs
// more than the rest of an event, so the id is kept and asked for again only when
// what decides it (the TZ variable, /etc/localtime) has changed; that is checked
// at most once a second. Thread-safe.
class HostTimeZone {
public:
    struct Sources {
        // Paces the checks; the system clock when null.
        std::shared_ptr<Clock> clock;
        // A text that changes whenever the zone may have; hostTimeZoneFingerprint when empty.
        std::function<std::string()> fingerprint;
        // The zone id; detectHostTimeZoneId when empty.
        std::function<std::string()> detect;
    };

    explicit HostTimeZone(Sources sources = {});

    std::string id() const;

private:
    Sources sources_;
    mutable std::mutex mutex_;
    mutable std::optional<Clock::SteadyTime> lastCheck_;
    mutable std::string fingerprint_;
    mutable std::string id_;
};

// TZ (set or not, and its value) and /etc/localtime (link target, inode, size,
// modification time).
std::string hostTimeZoneFingerprint();
// ICU's reading of the host zone ("Europe/Paris"); "Etc/Unknown" when it has none.
std::string detectHostTimeZoneId();

} // namespace platform
