/*
 * Keeps each queued blob as its own file in one folder, and keeps the folder's order in an
 * in-memory list of names guarded by a read-write lock. Construction creates the folder, turns an
 * old single-file JSON queue into per-event files, then scans the folder, sorts the names by
 * numeric value and seeds lastName_ from the largest. add takes a name from the clock through
 * nextName, writes the file atomically and only then appends the name. peek reads from the head of
 * a snapshot of the list, while pop, remove and deleteAt take names out of the list under its lock
 * and delete their files outside it.
 */
#include "beacon/BeaconFileBackedQueue.h"

#include "beacon/BeaconAPIDateFormatter.h"
#include "beacon/BeaconLog.h"
#include "beacon/FileHelpers.h"
#include "platform/JSONSerialization.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace beacon {

namespace fs = std::filesystem;

namespace {

// The numeric value of a queue file name; none for a name the queue did not make.
std::optional<double> nameValue(const std::string& name)
{
    // from_chars in fixed format must consume the whole name: "1700000000.25" gives 1700000000.25,
    // while "1700000000.25.bak", "events.json" or "1e5" stop early or fail, so the file is
    // ignored.
    double value = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data(), end, value, std::chars_format::fixed);
    // Texts such as "inf" or "nan" can parse, but they are refused so that sorting and lastName_
    // only ever see finite values.
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Whole seconds and fraction apart, so that a date to the millisecond names exactly those decimals
// (the nanosecond count alone is past the precision of a double).
double secondsSince1970(platform::Clock::WallTime time)
{
    // Example: 1700000000 s plus 250 ms splits into 1700000000 and 0.25, which sum to
    // 1700000000.25. The floor keeps the fraction in [0, 1) even for times before 1970.
    const auto since = time.time_since_epoch();
    const auto whole = std::chrono::floor<std::chrono::seconds>(since);
    const auto fraction = std::chrono::duration<double>(since - whole).count();
    return static_cast<double>(whole.count()) + fraction;
}

// The absolute "file://" form of a path, as diagnostics show it.
std::string fileUrl(const fs::path& path)
{
    // Every byte outside letters, digits and / - . _ ~ becomes %XX in upper-case hex, high nibble
    // first: a space (0x20) becomes %20.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : fs::absolute(path).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0x0f];
        }
    }
    return url;
}

} // namespace

// setup runs in the body, after every member is initialised, because migrate already names events
// with clock_->now().
BeaconFileBackedQueue::BeaconFileBackedQueue(
    fs::path queue, std::optional<fs::path> oldQueue, std::shared_ptr<platform::Clock> clock)
    : queue_(std::move(queue))
    , clock_(clock ? std::move(clock) : platform::systemClock())
{
    setup(oldQueue);
}

// to_chars without a precision gives the shortest text that reads back to the same double. A whole
// value such as 1700000000 has no point, so ".0" is appended to give "1700000000.0", which
// nameValue still reads back to the same value.
std::string BeaconFileBackedQueue::fileName(double seconds)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string name(buffer, result.ptr);
    if (name.find('.') == std::string::npos) {
        name += ".0";
    }
    return name;
}

void BeaconFileBackedQueue::setup(const std::optional<fs::path>& oldQueue)
{
    std::error_code error;
    // A failure here is only logged; if the folder is missing, the scan below logs again and
    // returns before any name is loaded.
    fs::create_directories(queue_, error);
    if (error) {
        beaconLog("[Beacon] Error trying to create caching folder " + error.message());
    }
    // Migration comes before the scan, so the files it writes are loaded together with the rest.
    if (oldQueue) {
        migrate(*oldQueue);
    }

    std::vector<std::pair<double, std::string>> found;
    fs::directory_iterator entries(queue_, error);
    if (error) {
        beaconLog("[Beacon] Failed to load files for queue " + error.message());
        return;
    }
    // A failing step is recorded in error instead of throwing, and it is logged after the loop.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const auto name = entries->path().filename().string();
        if (platform::isAtomicWriteTemporaryName(name)) {
            // What an interrupted write left behind is never a whole event.
            deleteSafely(entries->path());
            continue;
        }
        std::error_code typeError;
        if (!entries->is_regular_file(typeError)) {
            continue;
        }
        // Files the queue did not name are not events of ours: they are left where they are.
        if (const auto value = nameValue(name)) {
            found.emplace_back(*value, name);
        }
    }
    if (error) {
        beaconLog("[Beacon] Failed to load files for queue " + error.message());
    }
    // Directory order is unspecified and text order is wrong for numbers ("9.5" sorts after
    // "10.0"), so names are sorted by value. stable_sort keeps scan order when two names have
    // equal values.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (const auto& [value, name] : found) {
        names.push_back(name);
        // lastName_ ends at the largest value found, so nextName puts every new name after the
        // existing ones even when the clock now reads earlier.
        lastName_ = std::max(lastName_, value);
    }
    items_.setValue(std::move(names));
}

void BeaconFileBackedQueue::migrate(const fs::path& oldQueue)
{
    std::error_code error;
    if (!fs::exists(oldQueue, error)) {
        return;
    }
    // When the content is unreadable, unparsable or not an array, the old file is deleted, so
    // migration is tried only once.
    const auto contents = platform::readWholeFile(oldQueue, error);
    if (!contents) {
        beaconLog("[Beacon] Failed to migrate queue " + error.message());
        deleteSafely(oldQueue);
        return;
    }
    std::string parseError;
    const auto parsed = platform::JSONSerialization::jsonObject(*contents, false, &parseError);
    if (!parsed) {
        beaconLog("[Beacon] Failed to migrate queue " + parseError);
        deleteSafely(oldQueue);
        return;
    }
    const auto& events = *parsed;
    if (!events.is_array()) {
        deleteSafely(oldQueue);
        return;
    }
    // An event without a "timestamp" string that parses as a date gets the current time.
    const auto now = secondsSince1970(clock_->now());
    for (const auto& event : events) {
        if (!event.is_object()) {
            continue;
        }
        double seconds = now;
        if (auto it = event.find("timestamp"); it != event.end() && it->is_string()) {
            if (const auto date = toISO8601Date(it->get<std::string>())) {
                seconds = secondsSince1970(*date);
            }
        }
        // Two old entries of the same moment must not overwrite each other.
        auto name = fileName(seconds);
        // Example: for two events at 1700000000.5, the second finds the first one's file and moves
        // to the next double above 1700000000.5.
        while (fs::exists(pathOf(name), error)) {
            seconds = std::nextafter(seconds, std::numeric_limits<double>::infinity());
            name = fileName(seconds);
        }
        std::string dumpError;
        const auto bytes = platform::JSONSerialization::data(event, &dumpError);
        // A failed dump or write stops the loop; the old file is still deleted below.
        if (!bytes) {
            beaconLog("[Beacon] Failed to migrate queue " + dumpError);
            break;
        }
        if (const auto writeError = platform::writeFileAtomically(pathOf(name), *bytes)) {
            beaconLog("[Beacon] Failed to migrate queue " + writeError.message());
            break;
        }
    }
    deleteSafely(oldQueue);
}

double BeaconFileBackedQueue::nextName(double seconds)
{
    // Example: if lastName_ is 1700000000.25 and the clock reads 1700000000.25 again, or earlier,
    // the result is the next double above 1700000000.25.
    if (seconds <= lastName_) {
        seconds = std::nextafter(lastName_, std::numeric_limits<double>::infinity());
    }
    lastName_ = seconds;
    return seconds;
}

fs::path BeaconFileBackedQueue::pathOf(const std::string& name) const
{
    return queue_ / name;
}

std::size_t BeaconFileBackedQueue::depth() const
{
    // Counts under the read lock without copying the list.
    return items_.read([](const std::vector<std::string>& names) { return names.size(); });
}

std::vector<std::string> BeaconFileBackedQueue::items() const
{
    return items_.value();
}

void BeaconFileBackedQueue::add(const std::string& contents)
{
    // Holding the lock across naming, writing and appending stops a slow writer from appending its
    // earlier name after a later one.
    std::lock_guard lock(addMutex_);
    const auto name = fileName(nextName(secondsSince1970(clock_->now())));
    if (const auto error = platform::writeFileAtomically(pathOf(name), contents)) {
        beaconLog("[Beacon] Could not write file " + error.message());
        return;
    }
    items_.mutate([&](std::vector<std::string>& names) { names.push_back(name); });
}

BeaconFileBackedQueue::Peeked BeaconFileBackedQueue::peek(std::size_t count) const
{
    Peeked result;
    // Works on a copy of the list, so files are read without holding the list lock, and names
    // added or removed meanwhile do not change this peek.
    const auto names = items_.value();
    for (const auto& name : names) {
        // count limits blobs, not names. A missing or unreadable file adds a name but no blob, and
        // the walk goes on past it. Example: with count 2 and the second file missing, the result
        // has blobs from files 1 and 3 and names 1, 2 and 3.
        if (result.blobs.size() >= count) {
            break;
        }
        const auto path = pathOf(name);
        result.names.push_back(name);
        std::error_code error;
        if (!fs::exists(path, error)) {
            beaconLog("[Beacon] File " + fileUrl(path) + " does not exist");
            continue;
        }
        if (auto contents = platform::readWholeFile(path, error)) {
            result.blobs.push_back(std::move(*contents));
        } else {
            beaconLog("[Beacon] File " + fileUrl(path) + " is corrupted " + error.message());
            // The unreadable file is deleted, but its name stays listed until it is removed
            // through the returned names.
            deleteSafely(path);
        }
    }
    return result;
}

void BeaconFileBackedQueue::pop(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Each name is taken under the lock and its file is deleted outside it. An empty list ends
        // the loop early, so a count larger than the depth is harmless.
        const auto removed = items_.mutate([](std::vector<std::string>& names) -> std::optional<std::string> {
            if (names.empty()) {
                return std::nullopt;
            }
            auto first = std::move(names.front());
            names.erase(names.begin());
            return first;
        });
        if (!removed) {
            return;
        }
        deleteSafely(pathOf(*removed));
    }
}

void BeaconFileBackedQueue::remove(const std::vector<std::string>& names)
{
    // The set makes each entry's check constant time; duplicate names in the argument collapse
    // into one.
    const std::unordered_set<std::string> wanted(names.begin(), names.end());
    const auto removed = items_.mutate([&](std::vector<std::string>& list) {
        std::vector<std::string> taken;
        // erase_if keeps the remaining names in their order.
        std::erase_if(list, [&](const std::string& name) {
            if (wanted.count(name) == 0) {
                return false;
            }
            taken.push_back(name);
            return true;
        });
        return taken;
    });
    for (const auto& name : removed) {
        deleteSafely(pathOf(name));
    }
}

void BeaconFileBackedQueue::deleteAt(std::size_t index)
{
    const auto removed = items_.mutate([&](std::vector<std::string>& names) -> std::optional<std::string> {
        // An index at or past the end removes nothing, which also covers an empty list.
        if (index >= names.size()) {
            return std::nullopt;
        }
        auto name = std::move(names[index]);
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(index));
        return name;
    });
    if (removed) {
        deleteSafely(pathOf(*removed));
    }
}

} // namespace beacon
