/*
 * Keeps application settings as one JSON object, loaded lazily on first use and written back whole
 * after each change. Each access to values_ happens under mutex_ and after loadIfNeeded, so the
 * file is read at most once and readers and writers are serialised. A file that fails to load goes
 * through setAside and is renamed. If the rename fails, writable_ turns false and every later
 * write is skipped, leaving the values in memory only.
 */
#include "platform/UserDefaults.h"

#include "platform/JSONSerialization.h"
#include "platform/WholeFile.h"
#include "platform/XdgFolders.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

namespace platform {

UserDefaults::UserDefaults(std::filesystem::path file, Sources sources)
    : file_(std::move(file))
    , clock_(sources.clock ? std::move(sources.clock) : systemClock())
    , log_(sources.log ? std::move(sources.log) : stdoutLogSink())
{
}

std::filesystem::path UserDefaults::standardFilePath()
{
    return configHomeFolder() / "murmurex" / "defaults.json";
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    // A function-local static, so the path is computed once and the whole process shares one
    // store.
    static const auto defaults = std::make_shared<UserDefaults>(standardFilePath());
    return defaults;
}

void UserDefaults::loadIfNeeded() const
{
    if (loaded_)
        return;
    // This is set before reading, so a failed load is not retried and the settings stay empty for
    // the run.
    loaded_ = true;
    std::error_code error;
    const auto text = readWholeFile(file_, error);
    if (!text) {
        // A first run has no file yet; anything else is a file we must not replace.
        if (error != std::errc::no_such_file_or_directory)
            setAside("could not be read (" + error.message() + ")");
        return;
    }
    std::string parseError;
    auto parsed = JSONSerialization::jsonObject(*text, false, &parseError);
    if (!parsed || !parsed->is_object()) {
        // Valid JSON that is not an object, such as an array or a number, is set aside just as
        // unparsable text is.
        setAside(parsed ? "does not hold a JSON object" : "is not readable JSON (" + parseError + ")");
        return;
    }
    values_ = std::move(*parsed);
}

void UserDefaults::setAside(const std::string& reason) const
{
    // The copy is named by whole seconds of the injected clock, so tests can fix the name.
    const auto seconds
        = std::chrono::duration_cast<std::chrono::seconds>(clock_->now().time_since_epoch()).count();
    auto aside = file_;
    aside += ".corrupt-" + std::to_string(seconds);
    // Never over an earlier set-aside copy.
    if (::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
        log_->writeLine("⚠️ [Defaults] " + file_.string() + " " + reason + "; moved it to " + aside.string()
            + " and started with empty settings");
        return;
    }
    // errno is read straight after the failed call, before logging can change it.
    const std::error_code error(errno, std::generic_category());
    // From here writeLocked refuses to write, so the unusable file is never replaced by the empty
    // settings.
    writable_ = false;
    log_->writeLine("❌ [Defaults] " + file_.string() + " " + reason + " and could not be moved to " + aside.string()
        + " (" + error.message() + "); settings are kept in memory only until the app quits");
}

bool UserDefaults::writeLocked()
{
    if (!writable_)
        return false;
    std::error_code error;
    // A failure to create the folder is ignored here; it shows only through the result of the
    // write that follows.
    std::filesystem::create_directories(file_.parent_path(), error);
    // This is compact output with no indentation. Invalid UTF-8 in strings is replaced rather than
    // thrown on.
    const auto text = values_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return !writeFileAtomically(file_, text);
}

std::optional<nlohmann::json> UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    // The value is returned by copy, so the caller keeps it after the lock is released.
    return *found;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    const auto value = object(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

bool UserDefaults::boolean(std::string_view key) const
{
    const auto value = object(key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Any nonzero number reads as true, so 2 and 0.5 both do. Strings such as "true" read as
    // false.
    if (value->is_number())
        return value->get<double>() != 0.0;
    return false;
}

void UserDefaults::set(std::string_view key, nlohmann::json value)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // Every set rewrites the whole file. A failed write is not reported, and the new value stays
    // in memory.
    values_[std::string(key)] = std::move(value);
    writeLocked();
}

void UserDefaults::removeObject(std::string_view key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // Removing a key that is absent writes nothing.
    if (values_.erase(std::string(key)) > 0)
        writeLocked();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // This writes even when nothing changed, so a file deleted during the run is recreated from
    // memory.
    return writeLocked();
}

} // namespace platform
