#include "data/HandleDisplayName.h"

#include "data/ContactsManager.h"
#include "data/HandleFormatting.h"
#include "platform/UnicodeText.h"

namespace data {

std::optional<std::string> handleAddress(const iMessageHandle& handle)
{
    for (const auto* address : {&handle.phoneNumber, &handle.uncanonicalized_id})
        if (*address && !platform::isBlank(**address))
            return *address;
    return std::nullopt;
}

std::string handleDisplayName(const iMessageHandle& handle, const ContactsManager& contacts)
{
    const std::optional<std::string> raw = handleAddress(handle);
    if (!raw)
        return "Unknown";
    if (raw->find('@') != std::string::npos || looksLikePhoneNumber(*raw)) {
        // A contact without any name field would leave a blank label; show the address instead.
        if (auto name = contacts.contactName(normalizeHandle(*raw)); name && !name->empty())
            return std::move(*name);
    }
    return formatHandle(*raw);
}

std::string iMessageHandle::displayName() const
{
    // A handle without an address needs no Contacts at all, not even the shared manager.
    if (!handleAddress(*this))
        return "Unknown";
    return handleDisplayName(*this, ContactsManager::shared());
}

iMessageHandle iMessageHandle::me()
{
    return iMessageHandle{.id = -1, .phoneNumber = "Me", .uncanonicalized_id = "Me"};
}

} // namespace data
