/*
 * Holds the window's start-up state for QML and emits stateChanged on each change.
 * checkPermissions settles once between a saved onboarding flag, already-granted Full Disk Access
 * and showing onboarding. The onboarding view model reports back through callbacks. The chat list
 * and its database are made lazily on first read.
 */
#include "app/MurmurexApp.h"

#include "data/iMessageDatabase.h"

#include <QJSEngine>
#include <QPointer>

namespace app {

MurmurexApp::MurmurexApp(screens::ScreenEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    // CppOwnership keeps the QML engine from deleting this object, which Application owns through
    // a unique_ptr.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The flow may outlive this object (a Contacts request keeps it alive), so it only
    // reaches back through a guarded pointer.
    QPointer<MurmurexApp> self(this);
    onboarding_ = screens::OnboardingViewModel::create(
        environment_, {
                          .setShowOnboarding =
                              [self](bool shown) {
                                  if (self)
                                      self->setShowOnboarding(shown);
                              },
                          .onComplete =
                              [self] {
                                  if (self)
                                      self->onboardingCompleted();
                              },
                      });
}

MurmurexApp::~MurmurexApp() = default;

screens::ContentViewModel* MurmurexApp::chatList()
{
    if (!chatList_) {
        // Made only on the first read; every later read returns the same view model over the same
        // database.
        database_ = std::make_shared<data::iMessageDatabase>(std::nullopt, environment_.database);
        chatList_ = screens::ContentViewModel::create(environment_, database_);
    }
    return chatList_.get();
}

void MurmurexApp::setShowOnboarding(bool shown)
{
    showOnboarding_ = shown;
    emit stateChanged();
}

void MurmurexApp::checkPermissions()
{
    // A saved flag wins outright; otherwise granted access is written to defaults so the next
    // launch skips the disk check.
    if (environment_.defaults->boolean(screens::kHasCompletedOnboardingKey)) {
        hasCompletedOnboarding_ = true;
    } else if (data::iMessageDatabase::checkFullDiskAccess(environment_.database)) {
        environment_.log->writeLine("✅ [App] Permissions already granted, skipping onboarding");
        environment_.defaults->set(screens::kHasCompletedOnboardingKey, true);
        hasCompletedOnboarding_ = true;
    } else {
        environment_.log->writeLine("⚠️ [App] No permissions, showing onboarding");
        showOnboarding_ = true;
    }
    isCheckingPermissions_ = false;
    emit stateChanged();
}

void MurmurexApp::onboardingCompleted()
{
    hasCompletedOnboarding_ = true;
    emit stateChanged();
}

} // namespace app
