#pragma once

#include "data/ContactsManager.h"
#include "platform/ContactsStore.h"
#include "screens/UiScheduler.h"

#include <memory>

namespace app {

// The Contacts access prompt of this desktop: the store answers (access is there when
// its files can be read), but, like the system prompt, only on a later event-loop turn.
data::ContactsManager::AccessRequester laterTurnAccessRequester(std::shared_ptr<screens::UiScheduler> scheduler,
                                                                std::shared_ptr<platform::ContactsStore> store);

// Makes the shared Contacts manager one whose requests answer on a later turn, for as
// long as the returned object lives.
std::unique_ptr<data::ContactsManager::SharedOverride>
installContactsManager(std::shared_ptr<screens::UiScheduler> scheduler);

} // namespace app
