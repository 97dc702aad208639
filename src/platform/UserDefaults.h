#pragma once

#include "platform/Clock.h"
#include "platform/LogSink.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Small persistent settings of the application: one JSON object in one file, read
// on first use and rewritten atomically after every change. Thread-safe.
// Only a missing file counts as empty. A file that cannot be read or does not hold
// a JSON object is renamed to "<file>.corrupt-<Unix seconds>" and the settings start
// empty; when it cannot be renamed either, the settings live in memory only and the
// file is left as it is for the rest of the run. Both are logged.
class UserDefaults {
public:
    struct Sources {
        // Names a set-aside file; the system clock when null.
        std::shared_ptr<Clock> clock;
        // Standard output when null.
        std::shared_ptr<LogSink> log;
    };

    explicit UserDefaults(std::filesystem::path file, Sources sources = {});

    // ${XDG_CONFIG_HOME:-HOME/.config}/murmurex/defaults.json, fixed at first use.
    static std::shared_ptr<UserDefaults> standard();
    static std::filesystem::path standardFilePath();

    std::optional<nlohmann::json> object(std::string_view key) const;
    // The value when it is text.
    std::optional<std::string> string(std::string_view key) const;
    // The value when it is a boolean, or a number other than 0; false otherwise.
    bool boolean(std::string_view key) const;

    void set(std::string_view key, nlohmann::json value);
    void removeObject(std::string_view key);
    // Writes the current values now; false when the file could not be written.
    bool synchronize();

    const std::filesystem::path& filePath() const { return file_; }

private:
    void loadIfNeeded() const;
    // Moves an unusable file out of the way, or stops writing to it.
    void setAside(const std::string& reason) const;
    bool writeLocked();

    std::filesystem::path file_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<LogSink> log_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    // False once an unusable file could not be moved aside.
    mutable bool writable_ = true;
    mutable nlohmann::json values_ = nlohmann::json::object();
};

} // namespace platform
