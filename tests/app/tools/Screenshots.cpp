// Renders the window's states offscreen on fixture data and writes one PNG per state
// into the folder given as the only argument. Fails on any Qt warning.
#include "ChatListFixture.h"
#include "GroupChatsDb.h"
#include "QmlScene.h"
#include "QtTestSetup.h"
#include "ScreenTestEnvironment.h"
#include "app/MurmurexApp.h"
#include "data/iMessageDatabase.h"
#include "fixtures/DemoHome.h"
#include "fixtures/TempDir.h"
#include "platform/ContactsStore.h"
#include "screens/LoadingViewModel.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>

using testing_support::ContactsSetup;
using testing_support::QmlScene;
using testing_support::ScreenTestEnvironment;

namespace {

const QSize kWindow(app::MurmurexApp::defaultWidth, app::MurmurexApp::defaultHeight);

class Harness {
public:
    explicit Harness(QString folder) : folder_(std::move(folder)) {}

    // Shows the window content for a fresh app, lets prepare() move it to a state, and
    // saves the result.
    void window(const QString& name, ContactsSetup contacts, const std::function<void(ScreenTestEnvironment&, app::MurmurexApp&)>& prepare)
    {
        ScreenTestEnvironment env(contacts);
        app::MurmurexApp app(env.environment());
        QmlScene scene;
        if (!scene.load(QStringLiteral("RootView"), {{QStringLiteral("app"), QVariant::fromValue(&app)}}, kWindow)) {
            fail(name, "does not load");
            return;
        }
        prepare(env, app);
        scene.settle(1500);
        save(scene, name);
    }

    void loading(const QString& name, const std::filesystem::path& demoHome)
    {
        // The chat list's first load, narrated with the demo home's own chats.
        auto log = std::make_shared<platform::CapturingLogSink>();
        data::iMessageDatabase database(std::nullopt, data::DatabaseEnvironment{.log = log, .home = demoHome});
        const std::int64_t count = database.getGroupChatCount();
        const auto chats = database.getGroupChatsWithCounts(4, 0);

        screens::LoadingViewModel model;
        QmlScene scene;
        if (!scene.load(QStringLiteral("LoadingView"),
                        {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                         {QStringLiteral("title"), QStringLiteral("Loading Your Group Chats")}},
                        kWindow)) {
            fail(name, "does not load");
            return;
        }
        model.reset();
        model.chatsDiscovered(count);
        for (const auto& chat : chats)
            model.loadingChat(QString::fromStdString(chat.displayName().value_or("Group Chat")));
        scene.settle(1500);
        if (model.messages().size() != 5)
            fail(name, "does not hold five messages");
        save(scene, name);
    }

    // The chat list past the start-up gate, on a home folder that arrange() prepared,
    // with its first load run to its end; drive() may then move it on.
    void chatList(const QString& name, ContactsSetup contacts,
                  const std::function<void(ScreenTestEnvironment&, screens::ScreenEnvironment&)>& arrange,
                  const std::function<void(ScreenTestEnvironment&, QmlScene&)>& drive = {})
    {
        ScreenTestEnvironment env(contacts);
        env.defaults->set(screens::kHasCompletedOnboardingKey, true);
        screens::ScreenEnvironment environment = env.environment();
        arrange(env, environment);
        app::MurmurexApp app(environment);
        QmlScene scene;
        if (!scene.load(QStringLiteral("RootView"), {{QStringLiteral("app"), QVariant::fromValue(&app)}}, kWindow)) {
            fail(name, "does not load");
            return;
        }
        app.checkPermissions();
        scene.settle(500);
        env.scheduler->runAll();
        scene.settle(1000);
        if (drive)
            drive(env, scene);
        save(scene, name);
    }

    int result() const { return failures_ == 0 ? 0 : 1; }

private:
    void save(QmlScene& scene, const QString& name)
    {
        const QStringList warnings = testing_support::takeQtWarnings();
        if (!warnings.isEmpty())
            fail(name, qPrintable(warnings.join(QStringLiteral("; "))));
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        if (!scene.save(path))
            fail(name, "cannot be written");
        else
            std::printf("%s\n", qPrintable(path));
    }

    void fail(const QString& name, const char* why)
    {
        std::fprintf(stderr, "screenshot %s: %s\n", qPrintable(name), why);
        ++failures_;
    }

    QString folder_;
    int failures_ = 0;
};

QQuickItem* findItem(QQuickItem* item, const char* className)
{
    if (!item || item->inherits(className))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, className))
            return found;
    }
    return nullptr;
}

// The demo home with its Contacts store taken away: the folder too when keepFolder is
// false (access not decided yet), else only the store files (access refused).
void demoHomeWithoutContacts(const std::filesystem::path& home, bool keepFolder)
{
    fixtures::writeDemoHome(home);
    const auto folder = platform::ContactsStore::addressBookFolder(home);
    std::filesystem::remove_all(folder);
    if (keepFolder)
        std::filesystem::create_directories(folder);
}

void toStep(app::MurmurexApp& app, int step)
{
    while (app.onboarding()->currentStep() < step)
        app.onboarding()->nextStep();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
        return 2;
    }
    testing_support::prepareQtForTests();
    QGuiApplication gui(argc, argv);
    testing_support::finishQtSetup();
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    Harness shots(QString::fromLocal8Bit(argv[1]));
    const auto noAccess = [](ScreenTestEnvironment&, app::MurmurexApp& app) { app.checkPermissions(); };
    const auto grantAccess = [](ScreenTestEnvironment& env, app::MurmurexApp& app) {
        app.checkPermissions();
        toStep(app, 2);
        env.fileProbe->readable = true;
        app.onboarding()->checkPermission();
    };

    shots.window("01-checking-permissions", ContactsSetup::none, [](ScreenTestEnvironment&, app::MurmurexApp&) {});
    shots.window("02-onboarding-welcome", ContactsSetup::none, noAccess);
    shots.window("03-onboarding-why-access", ContactsSetup::none, [&](ScreenTestEnvironment& env, app::MurmurexApp& app) {
        noAccess(env, app);
        toStep(app, 1);
    });
    shots.window("04-onboarding-full-disk-access-locked", ContactsSetup::none,
                 [&](ScreenTestEnvironment& env, app::MurmurexApp& app) {
                     noAccess(env, app);
                     toStep(app, 2);
                 });
    shots.window("05-onboarding-full-disk-access-not-detected", ContactsSetup::none,
                 [&](ScreenTestEnvironment& env, app::MurmurexApp& app) {
                     noAccess(env, app);
                     toStep(app, 2);
                     app.onboarding()->checkPermission();
                 });
    shots.window("06-onboarding-full-disk-access-unlocked", ContactsSetup::none, grantAccess);
    shots.window("07-onboarding-contacts", ContactsSetup::none, [&](ScreenTestEnvironment& env, app::MurmurexApp& app) {
        grantAccess(env, app);
        toStep(app, 3);
    });
    shots.window("08-onboarding-contacts-denied", ContactsSetup::deniedFolder,
                 [&](ScreenTestEnvironment& env, app::MurmurexApp& app) {
                     grantAccess(env, app);
                     toStep(app, 3);
                 });
    shots.window("09-onboarding-contacts-granted", ContactsSetup::store,
                 [&](ScreenTestEnvironment& env, app::MurmurexApp& app) {
                     grantAccess(env, app);
                     toStep(app, 3);
                 });
    shots.window("10-chat-list", ContactsSetup::none, [](ScreenTestEnvironment& env, app::MurmurexApp& app) {
        env.fileProbe->readable = true;
        app.checkPermissions();
    });

    const auto chatsDb = [](ScreenTestEnvironment& env) { return env.home / "Library/Messages/chat.db"; };
    shots.chatList("12-chat-list-demo-home", ContactsSetup::none,
                   [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) { fixtures::writeDemoHome(env.home.path()); });
    shots.chatList("13-chat-list-permission-error", ContactsSetup::store,
                   [&](ScreenTestEnvironment& env, screens::ScreenEnvironment& environment) {
                       testing_support::writeGroupChatsDb(chatsDb(env), {});
                       environment.database.opener = std::make_shared<testing_support::FailingOpener>(SQLITE_CANTOPEN);
                   });
    shots.chatList("14-chat-list-database-missing", ContactsSetup::store,
                   [](ScreenTestEnvironment&, screens::ScreenEnvironment&) {});
    shots.chatList("15-chat-list-empty", ContactsSetup::store,
                   [&](ScreenTestEnvironment& env, screens::ScreenEnvironment&) {
                       testing_support::writeGroupChatsDb(chatsDb(env), {});
                   });
    shots.chatList("16-chat-list-banner-grant-access", ContactsSetup::none,
                   [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) {
                       demoHomeWithoutContacts(env.home.path(), false);
                       // The prompt ends without an answer: still not decided.
                       env.failContactsRequests();
                   });
    shots.chatList("17-chat-list-banner-open-settings", ContactsSetup::none,
                   [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) {
                       demoHomeWithoutContacts(env.home.path(), true);
                   });
    shots.chatList(
        "18-chat-list-loading-more", ContactsSetup::none,
        [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) { fixtures::writeDemoHome(env.home.path()); },
        [](ScreenTestEnvironment&, QmlScene& scene) {
            // The last row comes into view and asks for the next page; the footer shows
            // while that page is still being fetched.
            QQuickItem* list = findItem(scene.root(), "QQuickListView");
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            scene.settle(100);
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            scene.settle(300);
        });

    fixtures::TempDir demoHome;
    fixtures::writeDemoHome(demoHome.path());
    shots.loading("11-loading-five-messages", demoHome.path());
    return shots.result();
}
