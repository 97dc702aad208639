/*
 * Tests walk the onboarding view model through its four pages against a fake screen environment,
 * checking button states, page roles, permission checks, contacts access and completion.
 * OnboardingFixture creates the model with callbacks that record into order, and routes analytics
 * captures there too, so tests can assert one sequence of event, stored flag and host call. goTo
 * advances with nextStep. On page 2 it first makes the file probe readable and checks permission,
 * because that page holds the flow until access is confirmed. Contacts requests answer only when
 * the environment's scheduler runs.
 */
#include "QtPrinters.h"
#include "ScreenTestEnvironment.h"
#include "fixtures/AddressBookBuilder.h"
#include "screens/OnboardingViewModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using screens::OnboardingPageList;
using screens::OnboardingViewModel;
using testing_support::ContactsSetup;
using testing_support::ScreenTestEnvironment;

namespace {

struct OnboardingFixture {
    explicit OnboardingFixture(ContactsSetup contacts = ContactsSetup::none) : env(contacts)
    {
        // The setShowOnboarding callback records whether hasCompletedOnboarding is already in the
        // defaults when it fires. This shows whether the flag is stored before the view is hidden.
        model = OnboardingViewModel::create(env.environment(), {
                                                                   .setShowOnboarding =
                                                                       [this](bool shown) {
                                                                           order.push_back(
                                                                               std::string("showOnboarding=") +
                                                                               (shown ? "true" : "false") +
                                                                               (env.defaults->boolean("hasCompletedOnboarding")
                                                                                    ? " (flag stored)"
                                                                                    : " (flag missing)"));
                                                                       },
                                                                   .onComplete = [this] { order.push_back("onComplete"); },
                                                               });
        // Analytics captures go into the same order list, so the event, the binding change and the
        // host call can be checked as one sequence.
        env.analytics->onCapture = [this](const std::string& name) { order.push_back("event " + name); };
        // Contacts status is read once up front, so a prepared contacts setup already shows on
        // page 3 without a request.
        model->refreshContactsStatus();
    }

    void goTo(int step)
    {
        while (model->currentStep() < step) {
            // Page 2 does not advance without confirmed access. Making the probe readable and
            // checking first lets the following nextStep move on.
            if (model->currentStep() == 2 && !model->hasPermission()) {
                env.fileProbe->readable = true;
                model->checkPermission();
            }
            model->nextStep();
        }
    }

    ScreenTestEnvironment env;
    std::shared_ptr<OnboardingViewModel> model;
    std::vector<std::string> order;
};

struct ButtonCase {
    const char* name;
    int step;
    bool hasPermission;
    ContactsSetup contacts;
    const char* title;
    const char* color;
    bool enabled;
    double opacity;
};

TEST(OnboardingViewModelTest, PrimaryButtonByPageAndState)
{
    const ButtonCase cases[] = {
        {"welcome", 0, false, ContactsSetup::none, "Continue", "blue", true, 1.0},
        {"why", 1, false, ContactsSetup::none, "Continue", "blue", true, 1.0},
        {"access not yet confirmed", 2, false, ContactsSetup::none, "Waiting for Permission...", "gray", false, 0.5},
        {"access confirmed", 2, true, ContactsSetup::none, "Continue", "blue", true, 1.0},
        {"contacts not granted", 3, true, ContactsSetup::none, "Skip", "blue", true, 1.0},
        {"contacts denied", 3, true, ContactsSetup::deniedFolder, "Skip", "blue", true, 1.0},
        {"contacts granted", 3, true, ContactsSetup::store, "Get Started!", "green", true, 1.0},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingFixture f(c.contacts);
        f.goTo(c.step);
        // goTo confirms access only when passing page 2, so a case that stops on that page and
        // wants access grants it here.
        if (c.step == 2 && c.hasPermission) {
            f.env.fileProbe->readable = true;
            f.model->checkPermission();
        }
        ASSERT_EQ(f.model->currentStep(), c.step);
        EXPECT_EQ(f.model->primaryButtonTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(f.model->primaryButtonColor(), QString::fromUtf8(c.color));
        EXPECT_EQ(f.model->primaryButtonEnabled(), c.enabled);
        EXPECT_EQ(f.model->primaryButtonOpacity(), c.opacity);
        // The back button shows on every page except the first.
        EXPECT_EQ(f.model->showsBackButton(), c.step > 0);
    }
}

TEST(OnboardingViewModelTest, CapsulesAndPagesFollowTheCurrentStep)
{
    OnboardingFixture f;
    OnboardingPageList* pages = f.model->pages();
    ASSERT_EQ(pages->rowCount(), 4);
    for (int current = 0; current < 4; ++current) {
        f.goTo(current);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE("page " + std::to_string(current) + ", row " + std::to_string(row));
            const QModelIndex index = pages->index(row);
            EXPECT_EQ(pages->data(index, OnboardingPageList::CapsuleColorRole).toString(),
                      row <= current ? "blue" : "gray");
            // Capsules up to and including the current page are blue and fully opaque; later ones
            // are gray at 0.3.
            EXPECT_EQ(pages->data(index, OnboardingPageList::CapsuleOpacityRole).toDouble(), row <= current ? 1.0 : 0.3);
            EXPECT_EQ(pages->data(index, OnboardingPageList::PageOpacityRole).toDouble(), row == current ? 1.0 : 0.0);
            // The current page is at offset 0, earlier pages at -50 and later ones at +50. For
            // example, on page 2, rows 0 and 1 sit at -50 and row 3 at +50.
            EXPECT_EQ(pages->data(index, OnboardingPageList::PageOffsetRole).toDouble(),
                      row == current ? 0.0 : (row < current ? -50.0 : 50.0));
        }
    }
}

TEST(OnboardingViewModelTest, PagesCarryTheirTextsAndSections)
{
    OnboardingFixture f;
    OnboardingPageList* pages = f.model->pages();
    const struct {
        const char* title;
        const char* tint;
        bool permission;
        bool contacts;
    } expected[] = {
        {"Welcome to Murmurex! 🎉", "blue", false, false},
        {"We Need Your Permission", "green", false, false},
        {"Grant Full Disk Access", "orange", true, false},
        {"See Contact Names", "blue", false, true},
    };
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = pages->index(row);
        EXPECT_EQ(pages->data(index, OnboardingPageList::TitleRole).toString(), QString::fromUtf8(expected[row].title));
        EXPECT_EQ(pages->data(index, OnboardingPageList::ColorRole).toString(), expected[row].tint);
        EXPECT_EQ(pages->data(index, OnboardingPageList::IsPermissionStepRole).toBool(), expected[row].permission);
        EXPECT_EQ(pages->data(index, OnboardingPageList::IsContactsStepRole).toBool(), expected[row].contacts);
    }
}

TEST(OnboardingViewModelTest, TheFullDiskAccessPageHoldsTheFlowButBackStillWorks)
{
    OnboardingFixture f;
    f.goTo(2);
    // Without confirmed access, nextStep on page 2 leaves the step unchanged.
    f.model->nextStep();
    EXPECT_EQ(f.model->currentStep(), 2);
    f.model->goBack();
    EXPECT_EQ(f.model->currentStep(), 1);
    // The two extra goBack calls from page 1 test the floor at page 0.
    f.model->goBack();
    f.model->goBack();
    EXPECT_EQ(f.model->currentStep(), 0) << "never below the first page";
}

TEST(OnboardingViewModelTest, FailedChecksShowTheHintAndASuccessfulOneUnlocksThePage)
{
    OnboardingFixture f;
    f.goTo(2);
    // Two failing checks in a row: each is logged twice and reported once.
    f.model->checkPermission();
    f.model->checkPermission();
    EXPECT_TRUE(f.model->permissionCheckFailed());
    EXPECT_FALSE(f.model->hasPermission());
    EXPECT_FALSE(f.model->isCheckingPermissions());
    EXPECT_EQ(f.model->checkButtonTitle(), "I've already granted access");
    EXPECT_EQ(f.model->checkButtonGlyph(), "↻");
    EXPECT_EQ(f.model->checkButtonBackground(), "gray");
    EXPECT_EQ(f.model->checkButtonBackgroundOpacity(), 0.15);
    EXPECT_EQ(f.model->checkButtonForeground(), "secondary");

    f.env.fileProbe->readable = true;
    f.model->checkPermission();
    EXPECT_FALSE(f.model->permissionCheckFailed());
    EXPECT_TRUE(f.model->hasPermission());
    EXPECT_EQ(f.model->checkButtonTitle(), "Access Granted!");
    EXPECT_EQ(f.model->checkButtonGlyph(), "✔");
    EXPECT_EQ(f.model->checkButtonBackground(), "green");
    EXPECT_EQ(f.model->checkButtonForeground(), "white");
    EXPECT_EQ(f.model->primaryButtonTitle(), "Continue");

    const std::vector<std::string> onboardingLines = [&] {
        std::vector<std::string> lines;
        // Keeps each log line up to its first colon, dropping whatever detail follows it.
        for (const std::string& line : f.env.log->lines())
            lines.push_back(line.substr(0, line.find(':')));
        return lines;
    }();
    EXPECT_EQ(onboardingLines, (std::vector<std::string>{
                                   "❌ [DB] Full Disk Access not available",
                                   "⚠️ [Onboarding] Permission check failed",
                                   "❌ [DB] Full Disk Access not available",
                                   "⚠️ [Onboarding] Permission check failed",
                                   "✅ [DB] Full Disk Access confirmed",
                                   "✅ [Onboarding] Successfully verified database access",
                               }));
    // There is one permission_check event per check: two failures then the success, each carrying
    // the app version and build.
    ASSERT_EQ(f.env.analytics->events.size(), 3u);
    const bool granted[] = {false, false, true};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& event = f.env.analytics->events[i];
        EXPECT_EQ(event.name, "permission_check");
        EXPECT_EQ(event.properties,
                  (nlohmann::json{{"granted", granted[i]}, {"app_version", "1.4.0"}, {"app_build", "42"}}));
    }

    // Moving back and forth keeps the confirmed access.
    f.model->goBack();
    f.model->nextStep();
    // Access confirmed earlier survives leaving and re-entering the page.
    EXPECT_TRUE(f.model->hasPermission());
    EXPECT_TRUE(f.model->primaryButtonEnabled());
}

TEST(OnboardingViewModelTest, CompletingReportsThenStoresThenHidesThenCallsTheHost)
{
    const struct {
        ContactsSetup contacts;
        bool granted;
        const char* title;
    } cases[] = {{ContactsSetup::none, false, "Skip"}, {ContactsSetup::store, true, "Get Started!"}};
    for (const auto& c : cases) {
        OnboardingFixture f(c.contacts);
        f.goTo(3);
        // Clearing here leaves only what the final nextStep produces.
        f.order.clear();
        f.env.analytics->events.clear();
        EXPECT_EQ(f.model->primaryButtonTitle(), c.title);
        f.model->nextStep();
        // The completion event comes first, the flag is stored before showOnboarding turns false,
        // and the host is called last.
        EXPECT_EQ(f.order, (std::vector<std::string>{"event onboarding_completed",
                                                     "showOnboarding=false (flag stored)", "onComplete"}));
        ASSERT_EQ(f.env.analytics->events.size(), 1u);
        // contacts_granted mirrors the authorization: false when the button read "Skip", true when
        // it read "Get Started!".
        EXPECT_EQ(f.env.analytics->events[0].properties,
                  (nlohmann::json{{"contacts_granted", c.granted}, {"app_version", "1.4.0"}, {"app_build", "42"}}));
        EXPECT_TRUE(f.env.defaults->boolean("hasCompletedOnboarding"));
    }
}

TEST(OnboardingViewModelTest, TheFlowEndsOnlyOnce)
{
    OnboardingFixture f;
    f.goTo(3);
    f.order.clear();
    // The repeated nextStep and the goBack after finishing add nothing and leave the step on 3.
    f.model->nextStep();
    f.model->nextStep();
    f.model->goBack();
    EXPECT_EQ(f.order.size(), 3u) << "one event, one binding change, one host call";
    EXPECT_TRUE(f.model->hasFinished());
    EXPECT_FALSE(f.model->primaryButtonEnabled());
    EXPECT_EQ(f.model->currentStep(), 3);
}

TEST(OnboardingViewModelTest, ContactsSectionFollowsTheAuthorization)
{
    const struct {
        ContactsSetup contacts;
        const char* section;
        bool granted;
    } cases[] = {
        {ContactsSetup::none, "request", false},
        {ContactsSetup::deniedFolder, "denied", false},
        {ContactsSetup::store, "granted", true},
    };
    for (const auto& c : cases) {
        OnboardingFixture f(c.contacts);
        f.goTo(3);
        // The section names are "request" with no store, "denied" for a denied folder and
        // "granted" with a store.
        EXPECT_EQ(f.model->contactsSection(), c.section);
        EXPECT_EQ(f.model->contactsGranted(), c.granted);
    }
}

TEST(OnboardingViewModelTest, ContactsRequestAnswersOnALaterTurn)
{
    OnboardingFixture f;
    f.goTo(3);
    // The user grants access in the prompt: the store appears.
    {
        // The store is written under the fake home, and the builder's scope ends before the
        // request is made.
        fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(f.env.home.path()));
        book.addContact({.firstName = "Bo"});
    }
    f.env.analytics->events.clear();
    f.model->requestContactsAccess();
    // The answer is not applied straight away; contactsGranted stays false until the scheduler
    // runs.
    EXPECT_FALSE(f.model->contactsGranted());
    f.env.scheduler->runAll();
    EXPECT_TRUE(f.model->contactsGranted());
    EXPECT_EQ(f.model->primaryButtonTitle(), "Get Started!");
    EXPECT_EQ(f.model->contactsSection(), "granted");
    EXPECT_TRUE(f.env.log->contains("🔐 [Contacts] Requesting access to contacts..."));
    EXPECT_TRUE(f.env.log->contains("✅ [Contacts] Access granted"));
    // A contacts request sends no analytics events.
    EXPECT_TRUE(f.env.analytics->events.empty());
}

TEST(OnboardingViewModelTest, ARefusedOrFailedContactsRequestCountsAsNo)
{
    for (const bool fails : {false, true}) {
        OnboardingFixture f;
        f.goTo(3);
        // failContactsRequests makes the request itself fail rather than be refused.
        if (fails)
            f.env.failContactsRequests();
        f.model->requestContactsAccess();
        f.env.scheduler->runAll();
        EXPECT_FALSE(f.model->contactsGranted());
        EXPECT_EQ(f.model->contactsSection(), fails ? "request" : "denied") << "a refusal is remembered by the store";
    }
}

TEST(OnboardingViewModelTest, APendingRequestKeepsTheModelAlive)
{
    OnboardingFixture f;
    std::weak_ptr<OnboardingViewModel> watch = f.model;
    // The pending request holds a reference to the model. After the fixture drops its pointer, the
    // model lives until the scheduler runs the answer.
    f.model->requestContactsAccess();
    f.model.reset();
    EXPECT_FALSE(watch.expired());
    f.env.scheduler->runAll();
    EXPECT_TRUE(watch.expired());
}

TEST(OnboardingViewModelTest, SettingsButtonsOpenTheirPanes)
{
    OnboardingFixture f;
    f.model->openSystemSettings();
    f.model->openContactsSettings();
    // Each settings button opens its own pane by name, in the order the buttons were pressed.
    EXPECT_EQ(f.env.systemSettings->opened, (std::vector<std::string>{"Privacy_AllFiles", "Privacy_Contacts"}));
    // Only opening system settings reports an event; the contacts pane opens without one.
    ASSERT_EQ(f.env.analytics->names(), (std::vector<std::string>{"onboarding_open_settings_clicked"}));
    EXPECT_EQ(f.env.analytics->events[0].properties, (nlohmann::json{{"app_version", "1.4.0"}, {"app_build", "42"}}));
}

} // namespace
