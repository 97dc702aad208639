#pragma once

#include "data/iMessageRecords.h"

#include <string>

namespace data {

class ContactsManager;

// The display-name rule with the given Contacts manager: the address is phoneNumber,
// else uncanonicalized_id, else the name is "Unknown"; an e-mail address or anything
// that looks like a phone number is looked up in Contacts; without a non-empty name
// the address is shown formatted. iMessageHandle::displayName() applies it with
// ContactsManager::shared().
std::string handleDisplayName(const iMessageHandle& handle, const ContactsManager& contacts);

} // namespace data
