#pragma once

#include "platform/HostTimeZone.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Facts about the machine and the running system that analytics reports.
// Every value is what Linux says about itself; a value that cannot be learnt is
// absent rather than guessed.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    // Hardware architecture as the kernel names it (uname machine, e.g. "x86_64").
    virtual std::optional<std::string> machine() const = 0;
    // Distribution name and version (os-release NAME and VERSION_ID), falling back
    // to the kernel's name and release.
    virtual std::optional<std::string> osName() const = 0;
    virtual std::optional<std::string> osVersion() const = 0;
    // Firmware-reported maker and product name of the computer (DMI), when exposed.
    virtual std::optional<std::string> hardwareVendor() const = 0;
    virtual std::optional<std::string> hardwareModel() const = 0;
    // Language code of the current locale ("en"), absent when the locale has none.
    virtual std::optional<std::string> languageCode() const = 0;
    // Identifier of the current time zone ("Europe/Paris"); it follows a change of
    // the host's zone within a second.
    virtual std::string timeZoneId() const = 0;
};

// Reads the live system. `root` prefixes the files it reads (/etc/os-release,
// /sys/class/dmi/id/...), so that tests can point it at a prepared folder.
class LinuxSystemInfo final : public SystemInfo {
public:
    explicit LinuxSystemInfo(
        std::filesystem::path root = "/", std::shared_ptr<HostTimeZone> timeZone = std::make_shared<HostTimeZone>());

    std::optional<std::string> machine() const override;
    std::optional<std::string> osName() const override;
    std::optional<std::string> osVersion() const override;
    std::optional<std::string> hardwareVendor() const override;
    std::optional<std::string> hardwareModel() const override;
    std::optional<std::string> languageCode() const override;
    std::string timeZoneId() const override;

private:
    std::optional<std::string> osReleaseValue(std::string_view key) const;
    std::optional<std::string> dmiValue(std::string_view file) const;

    std::filesystem::path root_;
    std::shared_ptr<HostTimeZone> timeZone_;
};

// One value of an os-release file (KEY=value, KEY="value" or KEY='value' lines;
// backslash escapes inside double quotes). Absent when missing or empty.
std::optional<std::string> osReleaseField(std::string_view fileText, std::string_view key);

// The process-wide reader of the live system.
std::shared_ptr<SystemInfo> systemInfo();

} // namespace platform
