/*
 * Builds the shared Contacts manager over a local contacts store whose access requests are
 * answered on a later scheduler turn.
 */
#include "app/ContactsAccess.h"

namespace app {

data::ContactsManager::AccessRequester laterTurnAccessRequester(std::shared_ptr<screens::UiScheduler> scheduler,
                                                                std::shared_ptr<platform::ContactsStore> store)
{
    return [scheduler = std::move(scheduler), store = std::move(store)](data::ContactsManager::AccessCompletion done) {
        // The store is asked only inside the posted task, so done is called from that task and not
        // during the request; both are captured by value so they outlive the caller.
        scheduler->post([store, done = std::move(done)] { done({.granted = store->requestAccess()}); });
    };
}

std::unique_ptr<data::ContactsManager::SharedOverride>
installContactsManager(std::shared_ptr<screens::UiScheduler> scheduler)
{
    auto store = std::make_shared<platform::ContactsStore>();
    auto manager = std::make_shared<data::ContactsManager>(store, nullptr,
                                                           laterTurnAccessRequester(std::move(scheduler), store));
    return std::make_unique<data::ContactsManager::SharedOverride>(std::move(manager));
}

} // namespace app
