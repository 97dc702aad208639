/*
 * Caches the host's time zone id and detects it again only when a cheap fingerprint of its inputs
 * changes. id() looks at the fingerprint at most once per second of steady time, and one mutex
 * guards all the cached state. The constructor fills each missing source with the system clock,
 * hostTimeZoneFingerprint or detectHostTimeZoneId, so tests can replace any of them.
 */
#include "platform/HostTimeZone.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

HostTimeZone::HostTimeZone(Sources sources)
    : sources_(std::move(sources))
{
    if (!sources_.clock)
        sources_.clock = systemClock();
    if (!sources_.fingerprint)
        sources_.fingerprint = hostTimeZoneFingerprint;
    if (!sources_.detect)
        sources_.detect = detectHostTimeZoneId;
}

std::string HostTimeZone::id() const
{
    std::lock_guard lock(mutex_);
    const auto now = sources_.clock->steadyNow();
    // Calls at 0.0 s and 0.7 s both return the cached id without reading the fingerprint; a call
    // at 1.2 s checks it again.
    if (lastCheck_ && now - *lastCheck_ < std::chrono::seconds(1))
        return id_;
    const bool first = !lastCheck_;
    lastCheck_ = now;
    auto fingerprint = sources_.fingerprint();
    // The first call always detects, since the empty cached fingerprint could equal an empty one
    // from a custom source.
    if (first || fingerprint != fingerprint_) {
        id_ = sources_.detect();
        fingerprint_ = std::move(fingerprint);
    }
    return id_;
}

std::string hostTimeZoneFingerprint()
{
    std::string text;
    if (const char* tz = std::getenv("TZ"))
        text = std::string("TZ=") + tz;
    else
        text = "no TZ";
    const char* localtime = "/etc/localtime";
    std::error_code error;
    // When /etc/localtime is no link, the error_code overload gives an empty path, so only the
    // separator is added.
    text += "|" + std::filesystem::read_symlink(localtime, error).string();
    struct stat info {};
    // Inode, size and nanosecond modification time change when the file is replaced or rewritten
    // in place.
    if (::stat(localtime, &info) == 0)
        text += "|" + std::to_string(info.st_ino) + "|" + std::to_string(info.st_size) + "|"
            + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    return text;
}

std::string detectHostTimeZoneId()
{
    // ICU reads the host zone into static buffers (and glibc's tzset underneath),
    // so callers on several threads must take turns here.
    static std::mutex detectLock;
    std::unique_ptr<icu::TimeZone> zone;
    {
        std::lock_guard lock(detectLock);
        zone.reset(icu::TimeZone::detectHostTimeZone());
    }
    std::string id;
    if (zone) {
        icu::UnicodeString text;
        zone->getID(text);
        text.toUTF8String(id);
    }
    return id.empty() ? std::string("Etc/Unknown") : id;
}

} // namespace platform
