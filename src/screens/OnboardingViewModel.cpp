/*
 * Drives the onboarding flow. currentStep_ indexes the page list, and setCurrentStep keeps the
 * list's own index in step with it. Button texts, colours and enabled state are derived on each
 * read from the current page's flags, hasPermission_ and contactsGranted_. The constructor
 * connects the step, permission and contacts signals to primaryButtonChanged and
 * contactsSectionChanged so views re-read those derived values. checkPermission sets
 * hasPermission_, and requestContactsAccess sets contactsGranted_ through an asynchronous task.
 * finish sets finished_, after which nextStep, goBack and checkPermission do nothing.
 */
#include "screens/OnboardingViewModel.h"

#include "data/ContactsManager.h"
#include "screens/SymbolTable.h"

#include <QJSEngine>

namespace screens {

std::shared_ptr<OnboardingViewModel> OnboardingViewModel::create(ScreenEnvironment environment, Host host)
{
    // The constructor is private, so every instance lives in a shared_ptr, as weak_from_this and
    // shared_from_this in the Contacts request require. Plain new is used because make_shared
    // cannot reach a private constructor.
    return std::shared_ptr<OnboardingViewModel>(new OnboardingViewModel(std::move(environment), std::move(host)));
}

OnboardingViewModel::OnboardingViewModel(ScreenEnvironment environment, Host host)
    : environment_(std::move(environment)), host_(std::move(host)), pages_(onboardingSteps())
{
    // The views only borrow the model; its owners are shared_ptrs.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The page list is a member, so views must not delete it either.
    QJSEngine::setObjectOwnership(&pages_, QJSEngine::CppOwnership);
    connect(this, &OnboardingViewModel::currentStepChanged, this, &OnboardingViewModel::primaryButtonChanged);
    connect(this, &OnboardingViewModel::permissionStateChanged, this, &OnboardingViewModel::primaryButtonChanged);
    connect(this, &OnboardingViewModel::contactsGrantedChanged, this, &OnboardingViewModel::primaryButtonChanged);
    // The Contacts section is drawn again when its page comes back or its state changes.
    connect(this, &OnboardingViewModel::currentStepChanged, this, &OnboardingViewModel::contactsSectionChanged);
    connect(this, &OnboardingViewModel::contactsGrantedChanged, this, &OnboardingViewModel::contactsSectionChanged);
}

OnboardingViewModel::~OnboardingViewModel() = default;

const OnboardingStep& OnboardingViewModel::step() const
{
    // Only nextStep and goBack move currentStep_, each within 0 and the last page, so this index
    // stays in range.
    return pages_.steps()[static_cast<std::size_t>(currentStep_)];
}

QString OnboardingViewModel::primaryButtonTitle() const
{
    // On the Full Disk Access page the title follows the check result; on the Contacts page an
    // ungranted state offers Skip.
    if (step().isPermissionStep)
        return hasPermission_ ? QStringLiteral("Continue") : QStringLiteral("Waiting for Permission...");
    if (step().isContactsStep)
        return contactsGranted_ ? QStringLiteral("Get Started!") : QStringLiteral("Skip");
    return QStringLiteral("Continue");
}

QString OnboardingViewModel::primaryButtonColor() const
{
    if (step().isPermissionStep)
        return hasPermission_ ? QStringLiteral("blue") : QStringLiteral("gray");
    if (step().isContactsStep)
        return contactsGranted_ ? QStringLiteral("green") : QStringLiteral("blue");
    return QStringLiteral("blue");
}

bool OnboardingViewModel::primaryButtonEnabled() const
{
    // Disabled after finish, and on the Full Disk Access page until a check succeeds. Only the
    // second case also drops primaryButtonOpacity to 0.5.
    return !finished_ && !waitsForPermission();
}

QString OnboardingViewModel::checkButtonTitle() const
{
    return hasPermission_ ? QStringLiteral("Access Granted!") : QStringLiteral("I've already granted access");
}

QString OnboardingViewModel::checkButtonGlyph() const
{
    return symbolGlyph(hasPermission_ ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.clockwise")).text;
}

QString OnboardingViewModel::contactsSection() const
{
    if (contactsGranted_)
        return QStringLiteral("granted");
    // When not granted here, a denied status shows the settings hint, and any other status offers
    // the request button.
    if (data::ContactsManager::shared().authorizationStatus() == platform::ContactsAuthorizationStatus::denied)
        return QStringLiteral("denied");
    return QStringLiteral("request");
}

QVariantMap OnboardingViewModel::labels() const
{
    return {
        {QStringLiteral("back"), QStringLiteral("Back")},
        {QStringLiteral("openSystemSettings"), QStringLiteral("Open System Settings")},
        {QStringLiteral("openSystemSettingsGlyph"), symbolGlyph(QStringLiteral("arrow.up.forward.app")).text},
        {QStringLiteral("hint"),
         QStringLiteral("Permission not detected. Try toggling it OFF and ON again in System Settings, or use the "
                        "'+' button to add the app manually.")},
        {QStringLiteral("hintGlyph"), symbolGlyph(QStringLiteral("info.circle.fill")).text},
        {QStringLiteral("contactsGranted"), QStringLiteral("Contacts access granted!")},
        {QStringLiteral("contactsGrantedGlyph"), symbolGlyph(QStringLiteral("checkmark.circle.fill")).text},
        {QStringLiteral("contactsDenied"),
         QStringLiteral("Contacts access was previously denied. Open System Settings to enable it.")},
        {QStringLiteral("contactsSettingsGlyph"), symbolGlyph(QStringLiteral("gear")).text},
        {QStringLiteral("allowContacts"), QStringLiteral("Allow Contacts Access")},
        {QStringLiteral("allowContactsGlyph"), symbolGlyph(QStringLiteral("person.crop.circle.badge.plus")).text},
    };
}

QVariantList OnboardingViewModel::instructions() const
{
    auto row = [](const char* number, const char* text, const char* color) {
        return QVariantMap{{QStringLiteral("number"), QString::fromUtf8(number)},
                           {QStringLiteral("text"), QString::fromUtf8(text)},
                           {QStringLiteral("color"), QString::fromUtf8(color)}};
    };
    return {
        row("1", "Click 'Open System Settings' below", "blue"),
        row("2", "Find 'Murmurex' and toggle it ON", "green"),
        row("3", "macOS will restart the app automatically", "orange"),
    };
}

void OnboardingViewModel::setCurrentStep(int step)
{
    // Both indices move before the signal, so handlers see this model and the page list agree.
    currentStep_ = step;
    pages_.setCurrentStep(step);
    emit currentStepChanged();
}

void OnboardingViewModel::nextStep()
{
    if (finished_)
        return;
    const int last = static_cast<int>(pages_.steps().size()) - 1;
    // Before the last page a press moves one page on. On the last page it ends the flow whether or
    // not Contacts was granted, as both Skip and Get Started land here.
    if (currentStep_ < last) {
        // The Full Disk Access page lets no one past until access is confirmed.
        if (!primaryButtonEnabled())
            return;
        setCurrentStep(currentStep_ + 1);
        return;
    }
    finish();
}

void OnboardingViewModel::finish()
{
    // A second press (or a press queued behind the first) must not report, store or
    // call the host again.
    finished_ = true;
    // Emitted before the callbacks so views re-read primaryButtonEnabled, which is now false.
    emit primaryButtonChanged();
    environment_.events.captureEvent("onboarding_completed", {{"contacts_granted", contactsGranted_}});
    environment_.defaults->set(kHasCompletedOnboardingKey, true);
    // Both host callbacks are optional and skipped when empty.
    if (host_.setShowOnboarding)
        host_.setShowOnboarding(false);
    if (host_.onComplete)
        host_.onComplete();
}

void OnboardingViewModel::goBack()
{
    // There is no back step from the first page or after the flow has ended.
    if (finished_ || currentStep_ <= 0)
        return;
    setCurrentStep(currentStep_ - 1);
}

void OnboardingViewModel::checkPermission()
{
    if (finished_)
        return;
    // Checking is set and the failure flag cleared before the database check; each outcome then
    // clears checking again and emits once more.
    isCheckingPermissions_ = true;
    permissionCheckFailed_ = false;
    emit permissionStateChanged();

    // Success sets hasPermission_, which ends waitsForPermission on the Full Disk Access page and
    // turns the check button green.
    if (data::iMessageDatabase::checkFullDiskAccess(environment_.database)) {
        hasPermission_ = true;
        isCheckingPermissions_ = false;
        emit permissionStateChanged();
        environment_.events.captureEvent("permission_check", {{"granted", true}});
        environment_.log->writeLine("✅ [Onboarding] Successfully verified database access");
        return;
    }
    environment_.log->writeLine("⚠️ [Onboarding] Permission check failed");
    // A failed check also withdraws an earlier success, so the primary button locks again on that
    // page.
    hasPermission_ = false;
    permissionCheckFailed_ = true;
    isCheckingPermissions_ = false;
    emit permissionStateChanged();
    environment_.events.captureEvent("permission_check", {{"granted", false}});
}

void OnboardingViewModel::setContactsGranted(bool granted)
{
    // Emitted even when the value is unchanged; the constructor connections also redraw the
    // primary button and the Contacts section.
    contactsGranted_ = granted;
    emit contactsGrantedChanged();
}

void OnboardingViewModel::refreshContactsStatus()
{
    // Only an authorized status counts as granted; any other status gives false.
    setContactsGranted(data::ContactsManager::shared().authorizationStatus() ==
                       platform::ContactsAuthorizationStatus::authorized);
}

void OnboardingViewModel::requestContactsAccess()
{
    // A request that fails on the way counts as a refusal, as a failed answer does.
    UiTaskContext context{.scheduler = environment_.scheduler, .name = "requestContactsAccess", .log = environment_.log};
    // The handler holds only a weak pointer, so it does not keep the model alive and does nothing
    // once the model is gone.
    context.onFailure = [model = weak_from_this()](std::exception_ptr) {
        if (auto self = model.lock())
            self->setContactsGranted(false);
    };
    requestContactsAccessTask(std::move(context), shared_from_this());
}

UiTask OnboardingViewModel::requestContactsAccessTask(UiTaskContext, std::shared_ptr<OnboardingViewModel> self)
{
    // The task waits at co_await for the reply that requestAccess passes to done. Access counts as
    // granted only if the reply is granted and carries no error.
    const data::ContactsAccessReply reply = co_await completion<data::ContactsAccessReply>(
        [](std::function<void(data::ContactsAccessReply)> done) {
            data::ContactsManager::shared().requestAccess(std::move(done));
        });
    // A failed request counts as a refusal.
    self->setContactsGranted(reply.granted && !reply.error);
}

void OnboardingViewModel::openSystemSettings()
{
    // Only this pane records an event; openContactsSettings opens its pane without one.
    environment_.events.captureEvent("onboarding_open_settings_clicked");
    environment_.systemSettings->openPrivacyPane(platform::SystemSettings::fullDiskAccessAnchor);
}

void OnboardingViewModel::openContactsSettings()
{
    environment_.systemSettings->openPrivacyPane(platform::SystemSettings::contactsAnchor);
}

} // namespace screens
