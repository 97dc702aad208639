#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct Notification {
    std::string name;
    // The sender, compared by identity only; null when the poster named none.
    const void* object = nullptr;
    nlohmann::json userInfo;
};

// Keeps one observer registered for exactly as long as it lives (move-only).
// Once reset() or the destructor has returned, the observer is not called any more:
// a call in progress on another thread is waited for.
class NotificationToken {
public:
    NotificationToken() = default;
    NotificationToken(NotificationToken&& other) noexcept;
    NotificationToken& operator=(NotificationToken&& other) noexcept;
    NotificationToken(const NotificationToken&) = delete;
    NotificationToken& operator=(const NotificationToken&) = delete;
    ~NotificationToken();

    void reset();
    explicit operator bool() const { return static_cast<bool>(entry_); }

private:
    friend class NotificationCenter;
    struct Entry;
    struct Registry;
    NotificationToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry);

    std::weak_ptr<Registry> registry_;
    std::shared_ptr<Entry> entry_;
};

// A small publish/subscribe registry. Observers run on the posting thread, in the
// order they were added, outside the centre's lock (so they may post or add and
// remove observers themselves).
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty `name` observes every name; a null `object` every sender.
    [[nodiscard]] NotificationToken addObserver(std::string name, const void* object, Observer observer);
    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr, nlohmann::json userInfo = {});

    // The process-wide centre.
    static std::shared_ptr<NotificationCenter> defaultCenter();

private:
    std::shared_ptr<NotificationToken::Registry> registry_;
};

} // namespace platform
