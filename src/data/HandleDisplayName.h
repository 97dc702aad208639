#pragma once

#include "data/iMessageRecords.h"

#include <optional>
#include <string>

namespace data {

class ContactsManager;

// The address the display-name rule works from: phoneNumber, else uncanonicalized_id;
// an empty or blank text counts as no address.
std::optional<std::string> handleAddress(const iMessageHandle& handle);

// The display-name rule with the given Contacts manager: without an address (above) the
// name is "Unknown"; an e-mail address or anything
// that looks like a phone number is looked up in Contacts; without a non-empty name
// the address is shown formatted. iMessageHandle::displayName() applies it with
// ContactsManager::shared().
std::string handleDisplayName(const iMessageHandle& handle, const ContactsManager& contacts);

} // namespace data
