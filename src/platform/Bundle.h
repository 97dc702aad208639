#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What the running program knows about itself: its identifier, where it lives, and
// an info dictionary under the usual keys ("CFBundleName", "CFBundleDisplayName",
// "CFBundleIdentifier", "CFBundleShortVersionString" for the version,
// "CFBundleVersion" for the build). Values may have any JSON type, as in a real
// info dictionary; immutable once made.
class Bundle {
public:
    struct Info {
        std::optional<std::string> name;
        std::optional<std::string> identifier;
        std::optional<std::string> version;
        std::optional<std::string> build;
        std::filesystem::path path;
    };

    inline static constexpr std::string_view nameKey = "CFBundleName";
    inline static constexpr std::string_view displayNameKey = "CFBundleDisplayName";
    inline static constexpr std::string_view identifierKey = "CFBundleIdentifier";
    inline static constexpr std::string_view shortVersionKey = "CFBundleShortVersionString";
    inline static constexpr std::string_view versionKey = "CFBundleVersion";

    // Fills the info dictionary from the given values (absent ones are left out).
    explicit Bundle(const Info& info);
    // `infoDictionary` null means the bundle has none.
    Bundle(std::filesystem::path path, std::optional<std::string> identifier, nlohmann::json infoDictionary);

    const std::optional<std::string>& bundleIdentifier() const { return identifier_; }
    const std::filesystem::path& bundlePath() const { return path_; }
    // An object, or null when the bundle has no info dictionary.
    const nlohmann::json& infoDictionary() const { return info_; }
    // The value under `key` when it is text.
    std::optional<std::string> infoString(std::string_view key) const;

private:
    std::filesystem::path path_;
    std::optional<std::string> identifier_;
    nlohmann::json info_;
};

// The running program's bundle. Until the app sets its own (name, version and build
// from the build system) it is identified as "app.murmurex", named "Murmurex",
// without version or build, at the folder of the executable.
std::shared_ptr<const Bundle> mainBundle();
void setMainBundle(std::shared_ptr<const Bundle> bundle);

} // namespace platform
