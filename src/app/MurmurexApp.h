#pragma once

#include "screens/ContentViewModel.h"
#include "screens/OnboardingViewModel.h"
#include "screens/ScreenEnvironment.h"

#include <QObject>
#include <QString>

#include <memory>

namespace app {

// The application's window state and its start-up gate: the window shows the
// "Checking permissions..." overlay until the gate has run, then either the chat list
// (onboarding done before, or Full Disk Access already granted) or the onboarding flow.
class MurmurexApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showOnboarding READ showOnboarding NOTIFY stateChanged)
    Q_PROPERTY(bool isCheckingPermissions READ isCheckingPermissions NOTIFY stateChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY stateChanged)
    Q_PROPERTY(screens::OnboardingViewModel* onboarding READ onboarding CONSTANT)
    Q_PROPERTY(QString checkingText READ checkingText CONSTANT)
    // Made when the chat list first shows, so that nothing touches the Messages
    // database before then.
    Q_PROPERTY(screens::ContentViewModel* chatList READ chatList CONSTANT)

public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 900;
    // The smallest window in which no screen clips: the onboarding flow's 600 × 650
    // card with a margin around it.
    static constexpr int minimumWidth = 680;
    static constexpr int minimumHeight = 690;

    explicit MurmurexApp(screens::ScreenEnvironment environment, QObject* parent = nullptr);
    ~MurmurexApp() override;

    bool showOnboarding() const { return showOnboarding_; }
    bool isCheckingPermissions() const { return isCheckingPermissions_; }
    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    screens::OnboardingViewModel* onboarding() const { return onboarding_.get(); }
    QString checkingText() const { return QStringLiteral("Checking permissions..."); }
    screens::ContentViewModel* chatList();

    // The start-up gate; runs when the window's content first appears.
    Q_INVOKABLE void checkPermissions();
    // The onboarding flow's completion action.
    void onboardingCompleted();

signals:
    void stateChanged();

private:
    void setShowOnboarding(bool shown);

    screens::ScreenEnvironment environment_;
    std::shared_ptr<screens::OnboardingViewModel> onboarding_;
    // The one Messages database object of the window, shared by its screens.
    std::shared_ptr<data::iMessageDatabase> database_;
    std::shared_ptr<screens::ContentViewModel> chatList_;
    bool showOnboarding_ = false;
    bool isCheckingPermissions_ = true;
    bool hasCompletedOnboarding_ = false;
};

} // namespace app
