#pragma once

#include "screens/OnboardingPageList.h"
#include "screens/ScreenEnvironment.h"
#include "screens/UiTask.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace screens {

// The onboarding flow: four pages, the Full Disk Access check, the Contacts request,
// and the end of the flow. Owned by shared_ptr (its Contacts request task keeps it
// alive); create it with create().
class OnboardingViewModel : public QObject, public std::enable_shared_from_this<OnboardingViewModel> {
    Q_OBJECT
    Q_PROPERTY(OnboardingPageList* pages READ pages CONSTANT)
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(bool showsBackButton READ showsBackButton NOTIFY currentStepChanged)
    Q_PROPERTY(bool isCheckingPermissions READ isCheckingPermissions NOTIFY permissionStateChanged)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY permissionStateChanged)
    Q_PROPERTY(bool permissionCheckFailed READ permissionCheckFailed NOTIFY permissionStateChanged)
    Q_PROPERTY(bool contactsGranted READ contactsGranted NOTIFY contactsGrantedChanged)

    Q_PROPERTY(QString primaryButtonTitle READ primaryButtonTitle NOTIFY primaryButtonChanged)
    Q_PROPERTY(QString primaryButtonColor READ primaryButtonColor NOTIFY primaryButtonChanged)
    Q_PROPERTY(bool primaryButtonEnabled READ primaryButtonEnabled NOTIFY primaryButtonChanged)
    Q_PROPERTY(double primaryButtonOpacity READ primaryButtonOpacity NOTIFY primaryButtonChanged)

    Q_PROPERTY(QString checkButtonTitle READ checkButtonTitle NOTIFY permissionStateChanged)
    Q_PROPERTY(QString checkButtonGlyph READ checkButtonGlyph NOTIFY permissionStateChanged)
    Q_PROPERTY(QString checkButtonBackground READ checkButtonBackground NOTIFY permissionStateChanged)
    Q_PROPERTY(double checkButtonBackgroundOpacity READ checkButtonBackgroundOpacity NOTIFY permissionStateChanged)
    Q_PROPERTY(QString checkButtonForeground READ checkButtonForeground NOTIFY permissionStateChanged)

    // "granted", "denied" or "request": the one thing the Contacts section shows. The
    // authorization status is read afresh whenever the section is drawn again.
    Q_PROPERTY(QString contactsSection READ contactsSection NOTIFY contactsSectionChanged)
    Q_PROPERTY(bool showsContactsGranted READ showsContactsGranted NOTIFY contactsSectionChanged)
    Q_PROPERTY(bool showsContactsDenied READ showsContactsDenied NOTIFY contactsSectionChanged)
    Q_PROPERTY(bool showsContactsRequest READ showsContactsRequest NOTIFY contactsSectionChanged)

    // Fixed texts and glyphs of the flow, by name.
    Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
    // The three instruction rows of the Full Disk Access page: number, text, color.
    Q_PROPERTY(QVariantList instructions READ instructions CONSTANT)

public:
    // The host's side of the flow: its "show onboarding" flag and its completion action.
    struct Host {
        std::function<void(bool)> setShowOnboarding;
        std::function<void()> onComplete;
    };

    static std::shared_ptr<OnboardingViewModel> create(ScreenEnvironment environment, Host host);
    ~OnboardingViewModel() override;

    OnboardingPageList* pages() { return &pages_; }
    int currentStep() const { return currentStep_; }
    bool showsBackButton() const { return currentStep_ > 0; }
    bool isCheckingPermissions() const { return isCheckingPermissions_; }
    bool hasPermission() const { return hasPermission_; }
    bool permissionCheckFailed() const { return permissionCheckFailed_; }
    bool contactsGranted() const { return contactsGranted_; }

    QString primaryButtonTitle() const;
    QString primaryButtonColor() const;
    bool primaryButtonEnabled() const;
    double primaryButtonOpacity() const { return waitsForPermission() ? 0.5 : 1.0; }

    QString checkButtonTitle() const;
    QString checkButtonGlyph() const;
    QString checkButtonBackground() const { return hasPermission_ ? QStringLiteral("green") : QStringLiteral("gray"); }
    double checkButtonBackgroundOpacity() const { return hasPermission_ ? 1.0 : 0.15; }
    QString checkButtonForeground() const { return hasPermission_ ? QStringLiteral("white") : QStringLiteral("secondary"); }

    QString contactsSection() const;
    bool showsContactsGranted() const { return contactsSection() == QLatin1String("granted"); }
    bool showsContactsDenied() const { return contactsSection() == QLatin1String("denied"); }
    bool showsContactsRequest() const { return contactsSection() == QLatin1String("request"); }
    QVariantMap labels() const;
    QVariantList instructions() const;

    // True once the flow has ended; later presses change nothing.
    bool hasFinished() const { return finished_; }

public slots:
    void nextStep();
    void goBack();
    void checkPermission();
    void refreshContactsStatus();
    void requestContactsAccess();
    void openSystemSettings();
    void openContactsSettings();

signals:
    void currentStepChanged();
    void permissionStateChanged();
    void contactsGrantedChanged();
    void primaryButtonChanged();
    void contactsSectionChanged();

private:
    OnboardingViewModel(ScreenEnvironment environment, Host host);
    const OnboardingStep& step() const;
    // The Full Disk Access page holds the flow until a check has succeeded.
    bool waitsForPermission() const { return step().isPermissionStep && !hasPermission_; }
    void setCurrentStep(int step);
    void setContactsGranted(bool granted);
    void finish();
    static UiTask requestContactsAccessTask(UiTaskContext context, std::shared_ptr<OnboardingViewModel> self);

    ScreenEnvironment environment_;
    Host host_;
    OnboardingPageList pages_;
    int currentStep_ = 0;
    bool isCheckingPermissions_ = false;
    bool hasPermission_ = false;
    bool permissionCheckFailed_ = false;
    bool contactsGranted_ = false;
    bool finished_ = false;
};

} // namespace screens
