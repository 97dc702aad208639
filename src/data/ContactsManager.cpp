/*
 * Looks up display names for message handles in a contacts store and requests access to it.
 * shared() returns the innermost live SharedOverride's manager, else a lazily built process-wide
 * one. Access requests go through a replaceable requester whose reply is logged and handed to the
 * caller.
 */
#include "data/ContactsManager.h"

#include "platform/LogSink.h"

#include <exception>

namespace data {

namespace {

// The manager shared() hands out instead of the real one while a test installs one.
std::shared_ptr<ContactsManager>& sharedOverrideSlot()
{
    static std::shared_ptr<ContactsManager> slot;
    return slot;
}

} // namespace

ContactsManager& ContactsManager::shared()
{
    // Checked on every call, so an override installed after the real instance exists still wins.
    if (const auto& replacement = sharedOverrideSlot())
        return *replacement;
    static const auto instance = std::make_unique<ContactsManager>(std::make_shared<platform::ContactsStore>());
    return *instance;
}

ContactsManager::ContactsManager(std::shared_ptr<platform::ContactsStore> contactStore,
                                 std::shared_ptr<platform::LogSink> log, AccessRequester requester)
    : contactStore_(std::move(contactStore))
    , log_(log ? std::move(log) : platform::stdoutLogSink())
    , requester_(std::move(requester))
{
    if (!requester_) {
        // The default requester captures the store, not the manager, and answers synchronously
        // with requestAccess's result.
        requester_ = [store = contactStore_](AccessCompletion completion) {
            completion({.granted = store->requestAccess()});
        };
    }
}

ContactsManager::~ContactsManager() = default;

void ContactsManager::requestAccess(AccessCompletion completion)
{
    log_->writeLine("🔐 [Contacts] Requesting access to contacts...");
    // The answer may come after this manager is gone, so it holds only what it prints to.
    auto answer = [log = log_, completion = std::move(completion)](ContactsAccessReply reply) {
        if (!reply.error)
            log->writeLine(reply.granted ? "✅ [Contacts] Access granted" : "❌ [Contacts] Access denied");
        else
            reply.granted = false;
        if (completion)
            completion(std::move(reply));
    };
    try {
        requester_(answer);
    } catch (const std::exception& error) {
        // A throwing requester is reported through the same answer path, so the completion still
        // hears about it.
        answer({.granted = false, .error = std::string(error.what())});
    }
}

std::optional<std::string> ContactsManager::contactName(std::string_view handle) const
{
    // An '@' anywhere selects e-mail lookup; anything else is looked up as a phone number.
    const auto contact = handle.find('@') != std::string_view::npos
                             ? contactStore_->contactMatchingEmailAddress(handle)
                             : contactStore_->contactMatchingPhoneNumber(handle);
    if (!contact)
        return std::nullopt;
    return formatName(*contact);
}

platform::ContactsAuthorizationStatus ContactsManager::authorizationStatus() const
{
    return contactStore_->authorizationStatus();
}

std::string ContactsManager::formatName(const platform::ContactsStore::Contact& contact)
{
    // Nickname first, then "given family", then whichever single part exists, or empty.
    if (!contact.nickname.empty())
        return contact.nickname;
    if (!contact.givenName.empty() && !contact.familyName.empty())
        return contact.givenName + " " + contact.familyName;
    return contact.givenName.empty() ? contact.familyName : contact.givenName;
}

ContactsManager::SharedOverride::SharedOverride(std::shared_ptr<ContactsManager> manager)
    : manager_(std::move(manager))
    , previous_(sharedOverrideSlot())
{
    // The destructor restores previous_, so overrides must end in reverse order. Otherwise an
    // ended override is reinstalled.
    sharedOverrideSlot() = manager_;
}

ContactsManager::SharedOverride::~SharedOverride()
{
    sharedOverrideSlot() = previous_;
}

} // namespace data
