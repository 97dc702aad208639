#pragma once

#include "platform/ContactsStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class LogSink;
}

namespace data {

// The answer to an access request: granted, refused, or failed (error set, granted false).
struct ContactsAccessReply {
    bool granted = false;
    std::optional<std::string> error;
};

// The one object that talks to the user's Contacts: access requests and name look-ups.
// Lives on the main thread, as every caller does.
class ContactsManager {
public:
    using AccessCompletion = std::function<void(ContactsAccessReply)>;
    // Asks the platform for access and calls back with the answer, now or later. The app
    // installs one that answers on a later event-loop turn, as the system prompt does.
    using AccessRequester = std::function<void(AccessCompletion)>;

    // The process-wide instance over the signed-in user's Contacts, created on first use.
    static ContactsManager& shared();

    // A null log writes to standard output; a null requester answers at once with the
    // store's own answer.
    explicit ContactsManager(std::shared_ptr<platform::ContactsStore> contactStore,
                             std::shared_ptr<platform::LogSink> log = nullptr, AccessRequester requester = nullptr);
    virtual ~ContactsManager();
    ContactsManager(const ContactsManager&) = delete;
    ContactsManager& operator=(const ContactsManager&) = delete;

    // Prints the request line, asks, prints the answer (nothing when the request failed)
    // and hands the reply to completion.
    virtual void requestAccess(AccessCompletion completion);

    // The name of the first contact matching an already normalised handle: by e-mail
    // address when it contains "@", else by phone number. Nothing without a match or
    // without access.
    virtual std::optional<std::string> contactName(std::string_view handle) const;

    platform::ContactsAuthorizationStatus authorizationStatus() const;

    // The nickname when set; else "given family"; else whichever is set; else "".
    static std::string formatName(const platform::ContactsStore::Contact& contact);

    const std::shared_ptr<platform::ContactsStore>& contactStore() const { return contactStore_; }

    // For tests: while alive, shared() answers with the given manager.
    class SharedOverride {
    public:
        explicit SharedOverride(std::shared_ptr<ContactsManager> manager);
        ~SharedOverride();
        SharedOverride(const SharedOverride&) = delete;
        SharedOverride& operator=(const SharedOverride&) = delete;

    private:
        std::shared_ptr<ContactsManager> manager_;
        std::shared_ptr<ContactsManager> previous_;
    };

private:
    std::shared_ptr<platform::ContactsStore> contactStore_;
    std::shared_ptr<platform::LogSink> log_;
    AccessRequester requester_;
};

} // namespace data
