/*
 * Drives the onboarding screen through its view model and checks what the loaded QML shows on each
 * page. Each test builds an OnboardingScene, which creates the view model from a fresh test
 * environment and loads OnboardingView into a QmlScene with that model as its viewModel property.
 * Steps advance either through direct model calls (nextStep, checkPermission) or through key
 * presses sent to the scene, and show() settles the scene before reading its visible texts. The
 * environment's fakes hold the shared state: setting fileProbe->readable makes the next permission
 * check pass, and the ContactsSetup argument picks which contacts section appears. Every test ends
 * by asserting that no Qt warnings were collected.
 */
#include "FocusProbe.h"
#include "QmlScene.h"
#include "ScreenTestEnvironment.h"
#include "screens/OnboardingViewModel.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testing_support::ContactsSetup;
using testing_support::focusedControl;
using testing_support::QmlScene;
using testing_support::ScreenTestEnvironment;
using testing_support::takeQtWarnings;

namespace {

// Members are built in declaration order and destroyed in reverse, so env exists before the model
// is created from it, and the scene, which holds only a raw pointer to the model, is torn down
// before the model is released.
struct OnboardingScene {
    explicit OnboardingScene(ContactsSetup contacts = ContactsSetup::none) : env(contacts)
    {
        // The QML receives model.get(), so the shared_ptr field is what keeps the view model alive
        // for as long as the scene uses it.
        model = screens::OnboardingViewModel::create(env.environment(), {});
        // The load result is stored rather than asserted because gtest's ASSERT macros cannot be
        // used inside a constructor; each test asserts `loaded` first.
        loaded = scene.load(QStringLiteral("OnboardingView"),
                            {{QStringLiteral("viewModel"), QVariant::fromValue(model.get())}}, QSize(1200, 900));
    }
    // Settling first lets bindings and transitions from the last model call or key press finish,
    // so the returned texts belong to the current page.
    QStringList show()
    {
        scene.settle(1000);
        return scene.visibleTexts();
    }

    ScreenTestEnvironment env;
    std::shared_ptr<screens::OnboardingViewModel> model;
    QmlScene scene;
    bool loaded = false;
};

TEST(OnboardingViewQmlTest, ShowsOnePageAtATimeWithItsButtons)
{
    OnboardingScene s;
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.show(), (QStringList{"💬", "Welcome to Murmurex! 🎉",
                                     "Analyze your iMessage group chats and discover fun statistics about your "
                                     "conversations.",
                                     "Continue"}));

    // Two steps from the start page reach step 2, the Full Disk Access page, where the primary
    // button reads "Waiting for Permission...".
    s.model->nextStep();
    s.model->nextStep();
    EXPECT_EQ(s.show(), (QStringList{"⚙",
                                     "Grant Full Disk Access",
                                     "Follow these steps to grant access:",
                                     "1",
                                     "Click 'Open System Settings' below",
                                     "2",
                                     "Find 'Murmurex' and toggle it ON",
                                     "3",
                                     "macOS will restart the app automatically",
                                     "↗",
                                     "Open System Settings",
                                     "↻",
                                     "I've already granted access",
                                     "Back",
                                     "Waiting for Permission..."}));

    // The file probe starts unreadable, so this check fails and the not-detected hint appears.
    s.model->checkPermission();
    QStringList texts = s.show();
    EXPECT_TRUE(texts.contains("Permission not detected. Try toggling it OFF and ON again in System Settings, or use "
                               "the '+' button to add the app manually."));

    // With the probe readable, the next check passes, the hint goes away, and the primary button
    // turns into "Continue".
    s.env.fileProbe->readable = true;
    s.model->checkPermission();
    texts = s.show();
    EXPECT_TRUE(texts.contains("Access Granted!"));
    EXPECT_FALSE(texts.contains("Permission not detected. Try toggling it OFF and ON again in System Settings, or "
                                "use the '+' button to add the app manually."));
    EXPECT_EQ(texts.last(), "Continue");
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST(OnboardingViewQmlTest, TheContactsPageShowsOneOfItsThreeSections)
{
    const struct {
        ContactsSetup contacts;
        QStringList section;
        const char* primary;
    } cases[] = {
        {ContactsSetup::none, {"✚", "Allow Contacts Access"}, "Skip"},
        {ContactsSetup::deniedFolder,
         {"Contacts access was previously denied. Open System Settings to enable it.", "⚙", "Open System Settings"},
         "Skip"},
        {ContactsSetup::store, {"✔", "Contacts access granted!"}, "Get Started!"},
    };
    // Each case gets a fresh scene and environment, so one case's contacts setup and permission
    // state cannot leak into the next.
    for (const auto& c : cases) {
        OnboardingScene s(c.contacts);
        ASSERT_TRUE(s.loaded);
        s.model->nextStep();
        s.model->nextStep();
        // Granting file access and advancing gives four steps in all, which puts the flow on the
        // contacts page.
        s.env.fileProbe->readable = true;
        s.model->checkPermission();
        s.model->nextStep();
        const QStringList texts = s.show();
        // The page is always the same header, then the case's section, then "Back" and the case's
        // primary button; with ContactsSetup::store the primary becomes "Get Started!".
        const QStringList expected = QStringList{"👤", "See Contact Names",
                                                 "Allow access to your Contacts so we can show names instead of "
                                                 "phone numbers."} +
                                     c.section + QStringList{"Back", c.primary};
        EXPECT_EQ(texts, expected);
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// The hint after a failed check appears in room kept for it: nothing on the page moves,
// so the button just pressed stays under the pointer.
TEST(OnboardingViewQmlTest, TheNotDetectedHintAppearsWithoutMovingTheButtons)
{
    OnboardingScene s;
    ASSERT_TRUE(s.loaded);
    s.model->nextStep();
    s.model->nextStep();
    s.show();
    // Returns -1 for a text that is not found, so the ASSERT_GT below catches a missing button
    // instead of comparing against nonsense.
    const auto sceneY = [&](const char* text) {
        QQuickItem* item = s.scene.findText(QString::fromUtf8(text));
        return item ? item->mapToScene(QPointF(0, 0)).y() : -1.0;
    };
    const double checkButton = sceneY("I've already granted access");
    const double settingsButton = sceneY("Open System Settings");
    const double back = sceneY("Back");
    ASSERT_GT(checkButton, 0);

    s.model->checkPermission();
    ASSERT_TRUE(s.show().contains("Permission not detected. Try toggling it OFF and ON again in System Settings, or "
                                  "use the '+' button to add the app manually."));
    // Exact equality is intended: any shift of the layout when the hint appears changes these y
    // values.
    EXPECT_EQ(sceneY("I've already granted access"), checkButton);
    EXPECT_EQ(sceneY("Open System Settings"), settingsButton);
    EXPECT_EQ(sceneY("Back"), back);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// The onboarding flow by keyboard: Tab reaches the current page's buttons and the flow's
// own, skipping a disabled one, and Return and Space press them.
TEST(OnboardingViewQmlTest, TheKeyboardWalksTheFlow)
{
    OnboardingScene s;
    ASSERT_TRUE(s.loaded);
    s.show();
    // The first Tab lands on the start page's only button.
    s.scene.press(Qt::Key_Tab);
    EXPECT_EQ(focusedControl(s.scene), "Continue*");
    // Return moves from step 0 to 1, and Space on the focused button moves from 1 to 2.
    s.scene.press(Qt::Key_Return);
    s.show();
    EXPECT_EQ(s.model->currentStep(), 1);
    s.scene.press(Qt::Key_Space);
    s.show();
    ASSERT_EQ(s.model->currentStep(), 2);

    // On step 2 the primary button is disabled, so the focus starts on the settings button
    // instead.
    EXPECT_EQ(focusedControl(s.scene), "↗ Open System Settings*") << "the primary button is off here";
    QStringList walk;
    // Three Tabs cycle through the enabled buttons and wrap back to the start, skipping the
    // disabled primary.
    for (int i = 0; i < 3; ++i) {
        s.scene.press(Qt::Key_Tab);
        walk << focusedControl(s.scene);
    }
    EXPECT_EQ(walk, (QStringList{"↻ I've already granted access*", "Back*", "↗ Open System Settings*"}))
        << "\"Waiting for Permission...\" is disabled";
    // Shift+Tab goes from the settings button back to "Back", so the Return that follows moves
    // from step 2 to 1.
    s.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
    s.scene.press(Qt::Key_Return);
    s.show();
    EXPECT_EQ(s.model->currentStep(), 1) << "Back";
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// Return alone walks the flow: each page starts with the focus on its primary button,
// or on "Open System Settings" while the primary one waits for permission; a button that
// is off for a moment, or hidden, hands the focus on without losing its ring.
TEST(OnboardingViewQmlTest, TheFocusAlwaysHasAHome)
{
    OnboardingScene s;
    ASSERT_TRUE(s.loaded);
    s.show();
    EXPECT_EQ(focusedControl(s.scene), "Continue*") << "no Tab needed";
    s.scene.press(Qt::Key_Return);
    s.show();
    s.scene.press(Qt::Key_Return);
    s.show();
    ASSERT_EQ(s.model->currentStep(), 2);
    EXPECT_EQ(focusedControl(s.scene), "↗ Open System Settings*");
    s.scene.press(Qt::Key_Return);
    s.show();
    // The analytics fake records event names in order, and the fake system settings records each
    // pane it was asked to open.
    const std::vector<std::string> sent = s.env.analytics->names();
    ASSERT_FALSE(sent.empty()) << "Return on the focused button sends its event";
    EXPECT_EQ(sent.back(), "onboarding_open_settings_clicked");
    EXPECT_EQ(s.env.systemSettings->opened, std::vector<std::string>{"Privacy_AllFiles"});

    // The check turns its button off while it runs.
    s.scene.press(Qt::Key_Tab);
    ASSERT_EQ(focusedControl(s.scene), "↻ I've already granted access*");
    // Space runs the check; the probe is still unreadable, so it fails, and the focus must come
    // back to the same button.
    s.scene.press(Qt::Key_Space);
    s.show();
    EXPECT_TRUE(s.model->permissionCheckFailed());
    EXPECT_EQ(focusedControl(s.scene), "↻ I've already granted access*");

    // Back on the second page, Back stays; on the first it disappears.
    s.scene.press(Qt::Key_Tab);
    ASSERT_EQ(focusedControl(s.scene), "Back*");
    s.scene.press(Qt::Key_Return);
    s.show();
    ASSERT_EQ(s.model->currentStep(), 1);
    // On step 1 "Back" is still shown, so it keeps the focus; on step 0 it is hidden, and the
    // focus moves to "Continue".
    EXPECT_EQ(focusedControl(s.scene), "Back*");
    s.scene.press(Qt::Key_Return);
    s.show();
    ASSERT_EQ(s.model->currentStep(), 0);
    EXPECT_EQ(focusedControl(s.scene), "Continue*");
    s.scene.press(Qt::Key_Return);
    s.show();
    EXPECT_EQ(s.model->currentStep(), 1) << "Return goes forward again";
    // After going forward again, "Back" reappears, but the focus stays on "Continue".
    EXPECT_EQ(focusedControl(s.scene), "Continue*") << "Back, shown again, does not take the focus back";
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
