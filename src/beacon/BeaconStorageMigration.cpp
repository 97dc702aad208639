/*
 * Moves files from older storage layouts into the folder that BeaconStorage now uses.
 * chooseBaseFolder picks the app-group folder, after merging the legacy per-bundle folder into it,
 * or else Application Support plus the bundle identifier. migrateFromBaseFolder then moves each
 * storage key's file or folder from that base into the per-key app folder. Folders are merged
 * through mergeFolder, which copies each file atomically and deletes the source only after the
 * copy succeeds. A name clash inside a queue folder is resolved with freeQueueName rather than by
 * dropping the file.
 */
#include "beacon/BeaconStorageMigration.h"

#include "beacon/BeaconConfig.h"
#include "beacon/BeaconLog.h"
#include "beacon/BeaconStorage.h"
#include "beacon/FileHelpers.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace beacon {

namespace fs = std::filesystem;

namespace {

// Uses symlink_status, so a dangling symlink still counts as present; a status error counts as
// nothing there.
bool somethingAt(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A symlink to a folder is not a real directory here, so merging never follows a link into another
// tree.
bool isRealDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// equivalent() only matches paths that both exist; the fallback compares normalized weakly
// canonical paths, so "/a/b/../c" matches "/a/c" even before "/a/c" is created.
bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::equivalent(a, b, error))
        return true;
    std::error_code ignored;
    return fs::weakly_canonical(a, ignored).lexically_normal() == fs::weakly_canonical(b, ignored).lexically_normal();
}

bool isQueueFolderName(const std::string& name)
{
    return name == BeaconStorage::rawValue(StorageKey::queue) || name == BeaconStorage::rawValue(StorageKey::replayQeueue);
}

// Copies a file whole; the target appears complete or not at all.
std::error_code copyFileAtomically(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    // On a read failure nothing is written and the read error is returned.
    const auto data = platform::readWholeFile(source, error);
    if (!data)
        return error;
    return platform::writeFileAtomically(target, *data);
}

// Names in a folder, sorted, or the listing error.
std::optional<std::vector<std::string>> listNames(const fs::path& folder, std::error_code& error)
{
    // Sorting fixes the merge order, so queue files are visited in ascending text order.
    std::vector<std::string> names;
    fs::directory_iterator it(folder, error);
    if (error)
        return std::nullopt;
    // An error partway through listing discards the whole list, so callers never act on a partial
    // listing.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a folder that holds nothing any more; false when it still holds
// something or cannot be listed (silently) or removed (with a diagnostic).
bool removeIfEmpty(const fs::path& folder)
{
    std::error_code error;
    const auto names = listNames(folder, error);
    if (!names || !names->empty())
        return false;
    // remove() returns false when nothing was removed, and that also counts as a failure.
    if (!fs::remove(folder, error) || error) {
        beaconLog("Failed to remove empty directory at " + folder.string() + ": " + error.message());
        return false;
    }
    return true;
}

// Fixed notation with the shortest round-trip digits, e.g. 1700000000 gives "1700000000", which
// becomes "1700000000.0"; 1700000000.5 stays "1700000000.5".
std::string formatQueueName(double seconds)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// The whole name must parse as a finite number: "12.5" parses, while "12.5.tmp", "inf" and "nan"
// do not.
std::optional<double> parseQueueName(const std::string& name)
{
    double value = 0;
    const auto result = std::from_chars(name.data(), name.data() + name.size(), value);
    if (result.ec != std::errc() || result.ptr != name.data() + name.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct MergeRules {
    // Files with these names are deleted instead of moved.
    std::set<std::string> skippedNames;
    // Report a failed copy and a failed removal of one file.
    std::function<void(const fs::path& source, const fs::path& target, const std::error_code&)> onCopyFailure;
    std::function<void(const fs::path& source, const fs::path& target, const std::error_code&)> onRemoveFailure;
};

// Moves every entry of `source` into `target` (created when missing). A file whose
// name is taken on the target side stays behind, except in a queue folder, where it
// moves under the next free queue name. Sub-folders merge the same way and are
// removed once empty.
void mergeFolder(const fs::path& source, const fs::path& target, const MergeRules& rules, bool queueFolder)
{
    // The target is created first, so files have somewhere to go even when the source is empty.
    createDirectoryIfNeeded(target);
    std::error_code error;
    const auto names = listNames(source, error);
    // A source that cannot be listed is left untouched.
    if (!names) {
        beaconLog("Error reading directory contents at " + source.string() + ": " + error.message());
        return;
    }
    for (const auto& name : *names) {
        const fs::path from = source / name;
        fs::path to = target / name;
        if (isRealDirectory(from)) {
            // Once inside a queue folder, every deeper folder is treated as a queue folder too.
            mergeFolder(from, to, rules, queueFolder || isQueueFolderName(name));
            // The sub-folder is removed only if every entry left it; leftovers keep it in place.
            removeIfEmpty(from);
            continue;
        }
        // Skipped names match at any depth, not only at the top level.
        if (rules.skippedNames.count(name)) {
            deleteSafely(from);
            continue;
        }
        if (somethingAt(to)) {
            if (!queueFolder) {
                // The target's own file is newer; this one has nothing left to give.
                if (!fs::remove(from, error) || error)
                    rules.onRemoveFailure(from, to, error);
                continue;
            }
            // For a queue clash on "1700000000.0", the file moves one representable step up, to
            // "1700000000.0000002".
            to = target / BeaconStorageMigration::freeQueueName(target, name);
        }
        // After a failed copy the source file stays where it is.
        if (auto copyError = copyFileAtomically(from, to)) {
            rules.onCopyFailure(from, to, copyError);
            continue;
        }
        if (!fs::remove(from, error) || error)
            rules.onRemoveFailure(from, to, error);
    }
}

} // namespace

BeaconStorageMigration::BeaconStorageMigration(const BeaconConfig& config)
    : environment_(config.environment())
    , appGroupIdentifier_(config.appGroupIdentifier())
    , apiKey_(config.apiKey())
{
}

// "/" and NUL become "_", e.g. "ab/cd" gives "ab_cd"; "." and ".." give an empty name, so the app
// folder equals the base folder and migrateFromBaseFolder does nothing.
std::string BeaconStorageMigration::keyFolderName() const
{
    std::string name = apiKey_;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    if (name == "." || name == "..")
        return {};
    return name;
}

std::string BeaconStorageMigration::folderUrlText(const fs::path& folder)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (const unsigned char c : folder.string()) {
        // Bytes outside alphanumerics and this set are percent-encoded in uppercase hex, e.g. a
        // space becomes "%20".
        if (std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos) {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back('%');
            text.push_back(hex[c >> 4]);
            text.push_back(hex[c & 0x0F]);
        }
    }
    if (text.back() != '/')
        text.push_back('/');
    return text;
}

std::string BeaconStorageMigration::freeQueueName(const fs::path& folder, const std::string& name)
{
    // Steps upward until a free name turns up; the loop ends only when it finds one.
    if (const auto seconds = parseQueueName(name)) {
        double next = *seconds;
        for (;;) {
            next = std::nextafter(next, std::numeric_limits<double>::infinity());
            const auto candidate = formatQueueName(next);
            if (!somethingAt(folder / candidate))
                return candidate;
        }
    }
    // A non-numeric name tries "-1", "-2" and so on; with "events-1" taken, "events" becomes
    // "events-2".
    for (int suffix = 1;; ++suffix) {
        const auto candidate = name + "-" + std::to_string(suffix);
        if (!somethingAt(folder / candidate))
            return candidate;
    }
}

fs::path BeaconStorageMigration::chooseBaseFolder() const
{
    // Both a group identifier and a platform container lookup are required; otherwise the
    // app-group path is skipped.
    if (appGroupIdentifier_ && environment_.appGroupContainer) {
        if (const auto container = environment_.appGroupContainer(*appGroupIdentifier_)) {
            const fs::path legacyBase = *container / "Library/Application Support";
            const fs::path groupFolder = legacyBase / *appGroupIdentifier_;
            // The group folder is created before the merge so it can receive the legacy files; if
            // it still does not exist afterwards, the Application Support path is used instead.
            createDirectoryIfNeeded(groupFolder);
            mergeLegacyFolder(legacyBase, groupFolder);
            if (directoryExists(groupFolder))
                return groupFolder;
        }
    }
    fs::path applicationSupport = environment_.applicationSupportDirectory;
    // An empty Application Support path falls back to the temporary folder, then to "/tmp" if that
    // lookup fails.
    if (applicationSupport.empty()) {
        std::error_code error;
        applicationSupport = fs::temp_directory_path(error);
        if (error)
            applicationSupport = "/tmp";
    }
    const auto& bundle = environment_.mainBundle;
    const std::string identifier = bundle && bundle->bundleIdentifier() && !bundle->bundleIdentifier()->empty()
        ? *bundle->bundleIdentifier()
        : std::string("Beacon");
    return applicationSupport / identifier;
}

void BeaconStorageMigration::mergeLegacyFolder(const fs::path& legacyBase, const fs::path& base) const
{
    const auto& bundle = environment_.mainBundle;
    // Without a bundle identifier there is no legacy folder name to look for.
    if (!bundle || !bundle->bundleIdentifier() || bundle->bundleIdentifier()->empty())
        return;
    const fs::path legacyFolder = legacyBase / *bundle->bundleIdentifier();
    if (!directoryExists(legacyFolder) || sameFolder(legacyFolder, base))
        return;

    const std::string bundlePath = bundle->bundlePath().string();
    // A bundle path ending in ".appex" marks an extension; its legacy identity files are deleted
    // rather than moved.
    const bool isExtension = bundlePath.size() >= 6 && bundlePath.compare(bundlePath.size() - 6, 6, ".appex") == 0;
    MergeRules rules;
    if (isExtension) {
        for (const auto key : BeaconStorage::identityKeys)
            rules.skippedNames.emplace(BeaconStorage::rawValue(key));
        beaconLog("Legacy folder found at " + folderUrlText(legacyFolder) + ", merging from extension... (skipping "
            + std::to_string(rules.skippedNames.size()) + " identity keys)");
    } else {
        beaconLog("Legacy folder found at " + folderUrlText(legacyFolder) + ", merging from main app... (migrating all keys)");
    }
    rules.onCopyFailure = [](const fs::path& source, const fs::path& target, const std::error_code& error) {
        beaconLog("Failed to migrate file from " + source.string() + " to " + target.string() + ": " + error.message());
    };
    // Removal failures use the same message as copy failures.
    rules.onRemoveFailure = rules.onCopyFailure;
    // Queue handling starts off at the top level and switches on only inside queue-named
    // sub-folders.
    mergeFolder(legacyFolder, base, rules, false);
    if (removeIfEmpty(legacyFolder))
        beaconLog("Successfully migrated and removed legacy folder at " + folderUrlText(legacyFolder));
}

void BeaconStorageMigration::migrateFromBaseFolder(const fs::path& appFolder) const
{
    const fs::path base = chooseBaseFolder();
    // Nothing moves when the base is missing or is the app folder itself.
    if (!directoryExists(base) || sameFolder(base, appFolder))
        return;
    // Only known storage keys move; any other entry in the base folder stays.
    for (const auto key : BeaconStorage::allKeys) {
        const std::string raw(BeaconStorage::rawValue(key));
        const fs::path source = base / raw;
        const fs::path target = appFolder / raw;
        if (!somethingAt(source))
            continue;
        auto copyFailed = [&](const std::error_code& error, const fs::path& from) {
            beaconLog("Error during storage migration for file " + raw + " at path " + from.string() + ": " + error.message());
        };
        auto removeFailed = [&](const std::error_code& error, const fs::path& from) {
            beaconLog("Could not delete file " + raw + " at path " + from.string() + ": " + error.message());
        };
        if (isRealDirectory(source)) {
            MergeRules rules;
            rules.onCopyFailure = [&](const fs::path& from, const fs::path&, const std::error_code& error) { copyFailed(error, from); };
            rules.onRemoveFailure = [&](const fs::path& from, const fs::path&, const std::error_code& error) { removeFailed(error, from); };
            mergeFolder(source, target, rules, isQueueFolderName(raw));
            std::error_code error;
            const auto left = listNames(source, error);
            // The emptied key folder is removed; one that still has entries, or cannot be listed,
            // stays without a message.
            if (left && left->empty() && (!fs::remove(source, error) || error))
                removeFailed(error, source);
            continue;
        }
        // When the target already exists, its file is kept and the source is simply deleted.
        if (!somethingAt(target)) {
            if (const auto error = copyFileAtomically(source, target)) {
                copyFailed(error, source);
                continue;
            }
        }
        std::error_code error;
        if (!fs::remove(source, error) || error)
            removeFailed(error, source);
    }
}

} // namespace beacon
