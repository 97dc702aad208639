#pragma once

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
// A file that cannot be read or parsed counts as empty (and is replaced by the
// next change).
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file);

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
    bool writeLocked();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable nlohmann::json values_ = nlohmann::json::object();
};

} // namespace platform
