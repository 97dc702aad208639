/*
 * Collects machine and system facts from what Linux exposes: os-release for the distribution,
 * sysfs DMI files for vendor and model, uname for architecture and kernel, ICU's default locale
 * for the language, and HostTimeZone for the zone. Every file path is joined to root_, so a
 * prepared folder can stand in for "/". Each getter reads afresh on every call, with no caching. A
 * value that is missing, empty or a firmware placeholder comes back absent rather than guessed.
 */
#include "platform/SystemInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace platform {
namespace {

// The result is absent only when the file cannot be opened; an opened empty file gives an empty
// string.
std::optional<std::string> readWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Strips spaces, tabs, CR and LF from both ends, so "  x86 \n" becomes "x86". Text that is all
// white space gives an empty string.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> nonEmpty(std::string text)
{
    if (text.empty())
        return std::nullopt;
    return text;
}

// Single quotes are stripped with no escape handling. Inside double quotes, a backslash makes the
// next byte literal, so "a\"b" gives a"b, and a backslash that ends the quoted text is kept. A
// value without a matching pair of quotes comes back unchanged.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        const auto inner = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            out.push_back(inner[i]);
        }
        return out;
    }
    return std::string(value);
}

} // namespace

std::optional<std::string> osReleaseField(std::string_view fileText, std::string_view key)
{
    std::optional<std::string> found;
    std::size_t start = 0;
    // The <= lets text after the last newline, or a file with no newline at all, still be read.
    // For "A=1\n" the final pass sees an empty line at offset 4 and skips it.
    while (start <= fileText.size()) {
        auto end = fileText.find('\n', start);
        if (end == std::string_view::npos)
            end = fileText.size();
        const auto line = trimmed(fileText.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        const auto equals = line.find('=');
        // The key must equal the exact bytes before the first '='. Spaces are not trimmed there,
        // so "NAME =x" does not match NAME.
        if (equals == std::string::npos || std::string_view(line).substr(0, equals) != key)
            continue;
        // The last assignment wins, as in a shell that sources the file.
        found = unquoted(std::string_view(line).substr(equals + 1));
    }
    // An empty last assignment such as NAME= hides every earlier one and makes the field absent.
    if (found && found->empty())
        return std::nullopt;
    return found;
}

LinuxSystemInfo::LinuxSystemInfo(std::filesystem::path root, std::shared_ptr<HostTimeZone> timeZone)
    : root_(std::move(root))
    , timeZone_(timeZone ? std::move(timeZone) : std::make_shared<HostTimeZone>())
{
}

std::optional<std::string> LinuxSystemInfo::osReleaseValue(std::string_view key) const
{
    // /etc/os-release is the documented place; /usr/lib/os-release the fallback.
    for (const char* candidate : {"etc/os-release", "usr/lib/os-release"}) {
        if (const auto text = readWholeFile(root_ / candidate))
            return osReleaseField(*text, key);
    }
    return std::nullopt;
}

std::optional<std::string> LinuxSystemInfo::dmiValue(std::string_view file) const
{
    const auto text = readWholeFile(root_ / "sys/class/dmi/id" / file);
    if (!text)
        return std::nullopt;
    auto value = trimmed(*text);
    // Firmware often fills unset fields with placeholders; they say nothing.
    for (const char* placeholder : {"To Be Filled By O.E.M.", "Default string", "System Product Name",
                                    "System manufacturer", "Not Specified", "None"}) {
        // The comparison is exact and happens after trimming, so a placeholder with different case
        // or extra words is kept.
        if (value == placeholder)
            return std::nullopt;
    }
    return nonEmpty(std::move(value));
}

std::optional<std::string> LinuxSystemInfo::machine() const
{
    // The utsname fields are NUL-terminated character arrays, so nonEmpty receives only the text
    // up to the terminator.
    utsname names {};
    if (uname(&names) != 0)
        return std::nullopt;
    return nonEmpty(names.machine);
}

std::optional<std::string> LinuxSystemInfo::osName() const
{
    // os-release comes first. Without a NAME, the kernel's own name from uname is used instead.
    if (auto name = osReleaseValue("NAME"))
        return name;
    utsname names {};
    if (uname(&names) != 0)
        return std::nullopt;
    return nonEmpty(names.sysname);
}

std::optional<std::string> LinuxSystemInfo::osVersion() const
{
    if (auto version = osReleaseValue("VERSION_ID"))
        return version;
    utsname names {};
    if (uname(&names) != 0)
        return std::nullopt;
    return nonEmpty(names.release);
}

std::optional<std::string> LinuxSystemInfo::hardwareVendor() const
{
    return dmiValue("sys_vendor");
}

std::optional<std::string> LinuxSystemInfo::hardwareModel() const
{
    return dmiValue("product_name");
}

std::optional<std::string> LinuxSystemInfo::languageCode() const
{
    // getLanguage gives an empty string for a locale with no language, and nonEmpty turns that
    // into absent.
    return nonEmpty(icu::Locale::getDefault().getLanguage());
}

std::string LinuxSystemInfo::timeZoneId() const
{
    return timeZone_->id();
}

std::shared_ptr<SystemInfo> systemInfo()
{
    // A function-local static, so the whole process shares one reader rooted at "/".
    static const auto info = std::make_shared<LinuxSystemInfo>();
    return info;
}

} // namespace platform
