/*
 * Keeps observers in a shared registry and gives each caller a token whose lifetime bounds the
 * registration. post() copies the matching entries while holding the registry mutex. It then calls
 * each one outside that lock, holding the entry's own callMutex and checking its removed flag
 * first. reset() takes the entry out of the registry and then sets removed under callMutex, so it
 * waits for a call in progress on another thread. Tokens hold the registry only weakly, so a token
 * can outlive its centre.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

// Owned jointly by the registry and the token. The local list in post() also keeps an entry alive
// after its token has dropped it.
struct NotificationToken::Entry {
    std::string name;
    const void* object = nullptr;
    NotificationCenter::Observer observer;
    // Held while the observer runs; recursive so that an observer may post the
    // same notification again or drop its own token.
    std::recursive_mutex callMutex;
    bool removed = false; // guarded by callMutex
};

struct NotificationToken::Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;

    // Erases every pointer equal to entry. An entry that is not present leaves the vector as it
    // was.
    void remove(const std::shared_ptr<Entry>& entry)
    {
        std::lock_guard lock(mutex);
        entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
    }
};

NotificationToken::NotificationToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
    : registry_(std::move(registry))
    , entry_(std::move(entry))
{
}

NotificationToken::NotificationToken(NotificationToken&& other) noexcept
    : registry_(std::move(other.registry_))
    , entry_(std::move(other.entry_))
{
}

NotificationToken& NotificationToken::operator=(NotificationToken&& other) noexcept
{
    if (this != &other) {
        // Ends this token's current registration before it takes over the other's, so the old
        // observer stops being called.
        reset();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

NotificationToken::~NotificationToken()
{
    reset();
}

void NotificationToken::reset()
{
    // A default-constructed, moved-from or already reset token holds no entry, so a second reset()
    // ends here.
    if (!entry_)
        return;
    // When the centre is already gone, lock() fails and only the removed flag is set.
    if (auto registry = registry_.lock())
        registry->remove(entry_);
    {
        // Waits for a call in progress on another thread.
        std::lock_guard lock(entry_->callMutex);
        // Set after the erase, so a post() that copied the entry before the erase sees the flag
        // and skips the call.
        entry_->removed = true;
    }
    entry_.reset();
    registry_.reset();
}

NotificationCenter::NotificationCenter()
    : registry_(std::make_shared<NotificationToken::Registry>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationToken NotificationCenter::addObserver(std::string name, const void* object, Observer observer)
{
    auto entry = std::make_shared<NotificationToken::Entry>();
    entry->name = std::move(name);
    entry->object = object;
    entry->observer = std::move(observer);
    {
        std::lock_guard lock(registry_->mutex);
        registry_->entries.push_back(entry);
    }
    return NotificationToken(registry_, std::move(entry));
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::shared_ptr<NotificationToken::Entry>> matching;
    {
        std::lock_guard lock(registry_->mutex);
        for (const auto& entry : registry_->entries) {
            // An entry with an empty name and a null object matches every notification. An entry
            // named "a" with object p matches only "a" sent by p.
            if ((entry->name.empty() || entry->name == notification.name)
                && (!entry->object || entry->object == notification.object))
                matching.push_back(entry);
        }
    }
    // Calls follow registry order, which is insertion order because erasing keeps the relative
    // order of the rest.
    for (const auto& entry : matching) {
        // Re-entered on the same thread when the observer posts again or resets its own token.
        std::lock_guard lock(entry->callMutex);
        if (!entry->removed)
            entry->observer(notification);
    }
}

void NotificationCenter::post(std::string name, const void* object, nlohmann::json userInfo)
{
    post(Notification{std::move(name), object, std::move(userInfo)});
}

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter()
{
    // Created once on first use with thread-safe initialisation, and shared by every caller.
    static const auto center = std::make_shared<NotificationCenter>();
    return center;
}

} // namespace platform
