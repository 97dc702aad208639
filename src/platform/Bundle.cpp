/*
 * Builds immutable bundle descriptions and keeps one process-wide main bundle behind a mutex. The
 * main bundle is made lazily on first read unless setMainBundle stored one first.
 */
#include "platform/Bundle.h"

#include <mutex>
#include <system_error>

namespace platform {

Bundle::Bundle(const Info& info)
    : path_(info.path)
    , identifier_(info.identifier)
    , info_(nlohmann::json::object())
{
    // Only present values become keys, so an absent version leaves CFBundleShortVersionString out
    // rather than storing an empty string.
    auto put = [this](std::string_view key, const std::optional<std::string>& value) {
        if (value)
            info_[std::string(key)] = *value;
    };
    put(nameKey, info.name);
    put(identifierKey, info.identifier);
    put(shortVersionKey, info.version);
    put(versionKey, info.build);
}

// A dictionary that is not an object (an array, a number) becomes null, so info_ only ever holds
// an object or null.
Bundle::Bundle(std::filesystem::path path, std::optional<std::string> identifier, nlohmann::json infoDictionary)
    : path_(std::move(path))
    , identifier_(std::move(identifier))
    , info_(infoDictionary.is_object() ? std::move(infoDictionary) : nlohmann::json())
{
}

std::optional<std::string> Bundle::infoString(std::string_view key) const
{
    if (!info_.is_object())
        return std::nullopt;
    const auto found = info_.find(key);
    // A key holding a number or any other non-text JSON value counts as absent.
    if (found == info_.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

namespace {

std::mutex& mainBundleMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const Bundle>& mainBundleSlot()
{
    static std::shared_ptr<const Bundle> bundle;
    return bundle;
}

std::shared_ptr<const Bundle> defaultMainBundle()
{
    std::error_code error;
    // On Linux /proc/self/exe links to the running executable; if it cannot be read, the bundle
    // path stays empty.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return std::make_shared<Bundle>(Bundle::Info{
        .name = "Murmurex",
        .identifier = "app.murmurex",
        .path = error ? std::filesystem::path() : executable.parent_path(),
    });
}

} // namespace

std::shared_ptr<const Bundle> mainBundle()
{
    std::lock_guard lock(mainBundleMutex());
    auto& bundle = mainBundleSlot();
    // A slot cleared by setMainBundle(nullptr) gets the default again on the next read.
    if (!bundle)
        bundle = defaultMainBundle();
    // The caller gets its own shared_ptr, so a bundle it holds stays alive after setMainBundle
    // replaces it.
    return bundle;
}

void setMainBundle(std::shared_ptr<const Bundle> bundle)
{
    std::lock_guard lock(mainBundleMutex());
    mainBundleSlot() = std::move(bundle);
}

} // namespace platform
