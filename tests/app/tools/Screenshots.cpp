// Renders the window's states offscreen on fixture data and writes one PNG per state
// into the folder given as the only argument, at the default and the minimum window
// size. Fails on any Qt warning, on anything the look audit finds, and on a focus ring
// that is cut or faint.
#include "ChatListFixture.h"
#include "GroupChatsDb.h"
#include "HugeTextsHome.h"
#include "ItemSearch.h"
#include "LongChatNames.h"
#include "LookAudit.h"
#include "QmlScene.h"
#include "QtTestSetup.h"
#include "RingAudit.h"
#include "ScreenTestEnvironment.h"
#include "app/MurmurexApp.h"
#include "data/iMessageDatabase.h"
#include "fixtures/DemoHome.h"
#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/TestLocale.h"
#include "fixtures/TempDir.h"
#include "platform/ContactsStore.h"
#include "screens/GroupChatDetailViewModel.h"
#include "screens/LoadingViewModel.h"
#include "screens/ParticipantDetailViewModel.h"
#include "screens/SymbolTable.h"
#include "fixtures/RepeatedText.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using testing_support::ContactsSetup;
using testing_support::QmlScene;
using testing_support::ScreenTestEnvironment;

namespace {

using fixtures::repeated;

// Each state is shot at kWindow first, then again after the window is resized to kMinimumWindow.
const QSize kWindow(app::MurmurexApp::defaultWidth, app::MurmurexApp::defaultHeight);
const QSize kMinimumWindow(app::MurmurexApp::minimumWidth, app::MurmurexApp::minimumHeight);

// Which chat the group chat screen shows: the first listed chat that pick() accepts
// (the most recent one when there is no pick), in a home folder that writeHome() fills.
struct ChatChoice {
    std::function<void(const std::filesystem::path&)> writeHome = fixtures::writeDemoHome;
    // Gets the database as well as the listed chat, so it can judge chats by their statistics.
    std::function<bool(data::iMessageDatabase&, const data::iMessageChatWithCount&)> pick;
};

// Runs each screenshot scenario and counts failures instead of stopping, so every state is
// attempted even after one fails. result() turns the count into the exit code.
class Harness {
public:
    explicit Harness(QString folder) : folder_(std::move(folder)) {}

    // Shows the window content for a fresh app, lets prepare() move it to a state, and
    // saves the result.
    void window(const QString& name, ContactsSetup contacts, const std::function<void(ScreenTestEnvironment&, app::MurmurexApp&)>& prepare)
    {
        // Each shot builds its own environment, app and scene, so no state carries over between
        // screenshots.
        ScreenTestEnvironment env(contacts);
        app::MurmurexApp app(env.environment());
        QmlScene scene;
        if (!scene.load(QStringLiteral("RootView"), {{QStringLiteral("app"), QVariant::fromValue(&app)}}, kWindow)) {
            fail(name, "does not load");
            return;
        }
        // prepare runs after the scene is loaded, so the view is present while the gate and the
        // flow change state. The 1500 ms settle lets transitions end.
        prepare(env, app);
        scene.settle(1500);
        save(scene, name);
    }

    void loading(const QString& name, const std::filesystem::path& demoHome)
    {
        // The chat list's first load, narrated with the demo home's own chats.
        auto log = std::make_shared<platform::CapturingLogSink>();
        // A fresh capturing log and the given home: only the chat count and the names of up to
        // four chats are read here.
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
        // Feeds the model by hand: reset, the total count, then one call per chat, with unnamed
        // chats given as "Group Chat". The shot is counted as failed unless the model then holds
        // exactly five messages, but it is still saved.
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
        // The stored onboarding flag sends the gate straight to the chat list.
        env.defaults->set(screens::kHasCompletedOnboardingKey, true);
        screens::ScreenEnvironment environment = env.environment();
        // arrange gets a copy of the environment, so it can replace parts such as the database
        // opener before the app is built from it.
        arrange(env, environment);
        app::MurmurexApp app(environment);
        QmlScene scene;
        if (!scene.load(QStringLiteral("RootView"), {{QStringLiteral("app"), QVariant::fromValue(&app)}}, kWindow)) {
            fail(name, "does not load");
            return;
        }
        // The first settle lets the list start its load. runAll then runs every scheduled task,
        // and the second settle shows the result.
        app.checkPermissions();
        scene.settle(500);
        env.scheduler->runAll();
        scene.settle(1000);
        if (drive)
            drive(env, scene);
        save(scene, name);
    }

    // One participant's screen, built as the chat's screen builds it from the chat's
    // statistics, saved as the whole page and in the smallest window. pick() chooses the
    // participant among the chat's statistics.
    using ParticipantPick = std::function<std::optional<std::size_t>(const data::GroupChatStatistics&)>;
    void participant(const QString& name, const std::filesystem::path& home, const std::string& chatName,
                     const ParticipantPick& pick)
    {
        auto log = std::make_shared<platform::CapturingLogSink>();
        data::iMessageDatabase database(std::nullopt, data::DatabaseEnvironment{.log = log, .home = home});
        // Searches up to 100 chats for an exact display-name match. Unnamed chats compare as the
        // empty string.
        const auto chats = database.getGroupChatsWithCounts(100, 0);
        const auto chat = std::find_if(chats.begin(), chats.end(), [&](const data::iMessageChatWithCount& listed) {
            return listed.displayName().value_or("") == chatName;
        });
        if (chat == chats.end()) {
            fail(name, "has no such chat");
            return;
        }
        // The per-participant counts serve only to give the model the number of participants.
        const auto counts = database.getMessageCountsByParticipant(chat->id());
        const auto statistics = database.getComprehensiveStatistics(chat->id());
        const auto chosen = pick(statistics);
        if (!chosen) {
            fail(name, "has no such participant");
            return;
        }
        // The model gets the chosen participant's stats, the chat's name or "Group Chat", the
        // participant count, the perfect-score top messages (or none), and every participant's
        // stats.
        screens::ParticipantDetailViewModel model(
            statistics.tapbackStats[*chosen], QString::fromStdString(chat->displayName().value_or("Group Chat")),
            static_cast<int>(counts.size()),
            statistics.perfectScoreStats ? statistics.perfectScoreStats->topMessages
                                         : std::vector<data::PerfectScoreMessage>{},
            statistics.tapbackStats);
        QmlScene scene;
        if (!scene.load(QStringLiteral("ParticipantDetailView"),
                        {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                         {QStringLiteral("backGlyph"), screens::symbolGlyph(QStringLiteral("chevron.left")).text}},
                        kWindow)) {
            fail(name, "does not load");
            return;
        }
        scene.settle(100);
        // The page is grown to its full height before saving, so the default-size shot shows all
        // of it.
        showWholePage(scene);
        save(scene, name);
    }

    // The screen of a chat, its load run for the given span of virtual time (all of it
    // when absent); arrange() may spoil the home folder first. wholePage: in a window as
    // tall as the page, so nothing is scrolled away. drive() may then move it on.
    void chatDetail(const QString& name, std::optional<std::chrono::milliseconds> runFor, bool wholePage,
                    const std::function<void(ScreenTestEnvironment&)>& arrange = {}, const ChatChoice& choice = {},
                    const std::function<void(QmlScene&)>& drive = {})
    {
        ScreenTestEnvironment env(ContactsSetup::none);
        choice.writeHome(env.home.path());
        screens::ScreenEnvironment environment = env.environment();
        // The database is opened before arrange runs, so the chat is chosen from the intact home.
        // The same database is then shared with the model.
        auto database = std::make_shared<data::iMessageDatabase>(std::nullopt, environment.database);
        const auto chats = database->getGroupChatsWithCounts(100, 0);
        const auto chat = std::find_if(chats.begin(), chats.end(), [&](const data::iMessageChatWithCount& listed) {
            // With no pick, the first listed chat is taken.
            return !choice.pick || choice.pick(*database, listed);
        });
        if (chat == chats.end()) {
            fail(name, "has no chat to show");
            return;
        }
        // arrange runs after the chat is chosen, so it can delete or empty the database the model
        // reads next. That is how the error and empty shots are made.
        if (arrange)
            arrange(env);
        auto model = screens::GroupChatDetailViewModel::create(environment, database, *chat);
        const auto show = [&](QmlScene& scene, QSize size) {
            return scene.load(QStringLiteral("GroupChatDetailView"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(model.get())},
                               {QStringLiteral("backGlyph"), screens::symbolGlyph(QStringLiteral("chevron.left")).text}},
                              size);
        };
        QmlScene scene;
        if (!show(scene, kWindow)) {
            fail(name, "does not load");
            return;
        }
        // onAppearAction starts the load. A runFor of 1500 ms stops the virtual clock partway, on
        // the loading page, while runAll finishes every task.
        model->onAppearAction();
        if (runFor)
            env.scheduler->advance(*runFor);
        else
            env.scheduler->runAll();
        scene.settle(1000);
        if (wholePage)
            showWholePage(scene);
        // drive runs after the content has settled and gets a short settle of its own, so a moved
        // focus is drawn.
        if (drive) {
            drive(scene);
            scene.settle(100);
        }
        save(scene, name);
    }

    int result() const { return failures_ == 0 ? 0 : 1; }

private:
    // Makes the window as tall as the screen's whole page (its fullHeight), so nothing
    // is scrolled away.
    static void showWholePage(QmlScene& scene)
    {
        // Grows the window to fullHeight rounded up, never below the default height. For example,
        // 2400.2 gives 2401, and 600 keeps 900. The width stays the default.
        const qreal pageHeight = scene.root()->property("fullHeight").toReal();
        scene.root()->window()->resize(kWindow.width(),
                                       std::max(kWindow.height(), static_cast<int>(std::ceil(pageHeight))));
        scene.settle(500);
    }

    // Saves the state as it shows, audited for its look, then again in the smallest
    // window (a whole page shows its top there).
    void save(QmlScene& scene, const QString& name)
    {
        // The same window is resized for the second shot, so the first must be taken before the
        // resize changes the scene.
        saveAsShown(scene, name);
        QQuickWindow* window = scene.root()->window();
        window->resize(kMinimumWindow);
        scene.settle(500);
        saveAsShown(scene, name + QStringLiteral("-minimum"));
    }

    void saveAsShown(QmlScene& scene, const QString& name)
    {
        // Takes the warnings raised since the previous shot, so each is blamed on the state that
        // raised it. Warnings and audit findings count as failures, but the PNG is still written.
        const QStringList warnings = testing_support::takeQtWarnings();
        if (!warnings.isEmpty())
            fail(name, qPrintable(warnings.join(QStringLiteral("; "))));
        const testing_support::LookFindings look = testing_support::auditLook(scene.root());
        if (!look.clean())
            fail(name, qPrintable(look.describe()));
        const QStringList rings = testing_support::auditRings(scene.root());
        if (!rings.isEmpty())
            fail(name, qPrintable(rings.join(QLatin1Char('\n'))));
        // Each written path is printed on stdout. Failures go to stderr through fail().
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        if (!scene.save(path))
            fail(name, "cannot be written");
        else
            std::printf("%s\n", qPrintable(path));
    }

    void fail(const QString& name, const char* why)
    {
        std::fprintf(stderr, "screenshot %s: %s\n", qPrintable(name), why);
        // Each failure adds one. Any nonzero count makes result() return 1.
        ++failures_;
    }

    QString folder_;
    int failures_ = 0;
};

// The demo home with its Contacts store taken away: the folder too when keepFolder is
// false (access not decided yet), else only the store files (access refused).
void demoHomeWithoutContacts(const std::filesystem::path& home, bool keepFolder)
{
    // Writes the full demo home, then removes its address book folder. With keepFolder set, the
    // folder comes back empty.
    fixtures::writeDemoHome(home);
    const auto folder = platform::ContactsStore::addressBookFolder(home);
    std::filesystem::remove_all(folder);
    if (keepFolder)
        std::filesystem::create_directories(folder);
}

// A chat in which one member never writes but reacts to everything the others say.
void writeQuietMemberHome(const std::filesystem::path& home)
{
    fixtures::MessagesDbBuilder db(data::messagesDatabasePath(home));
    const std::int64_t chat = db.addGroupChat("Film Society 🎬");
    const std::int64_t ines = db.addHandle("ines.moreau@example.com");
    const std::int64_t tom = db.addHandle("tom.baker@example.com");
    const std::int64_t quiet = db.addHandle("quiet.watcher@example.com");
    for (const std::int64_t member : {ines, tom, quiet})
        db.addMember(chat, member);
    const char* const lines[] = {"Friday: Paris, Texas?", "Seen it twice, still in", "Popcorn is on me",
                                 "Running 10 late", "That ending though", "Next month: Kurosawa",
                                 "Who has the projector?", "Booked the back room", "10/10 pick",
                                 "Same time next week?", "Subtitles on please", "Bringing snacks"};
    using enum fixtures::Reaction;
    const fixtures::Reaction kinds[] = {loved, laughed, loved, liked, laughed, loved,
                                        emphasized, loved, laughed, questioned, loved, laughed};
    int n = 0;
    for (const char* line : lines) {
        const std::int64_t at = fixtures::messagesDate(2025, 9, 1 + n, 20);
        // A message is from me when n % 3 == 2. Otherwise it is from tom for odd n and from ines
        // for even n, so n = 0..5 gives ines, tom, me, tom, ines, me.
        const std::int64_t sender = n % 3 == 2 ? 0 : (n % 2 ? tom : ines);
        const std::int64_t message =
            sender ? db.addText(chat, sender, line, at) : db.addTextFromMe(chat, line, at);
        // The quiet member reacts to every message, at a fixed offset after it. kinds[n] picks the
        // reaction, and the twelve kinds match the twelve lines.
        db.addReaction(chat, quiet, message, kinds[n], at + 60'000'000'000);
        // Every fourth message not sent by me also gets a like from the other writer. n = 0 and n
        // = 4 are ines's and get tom's like. n = 8 is mine and gets none.
        if (n % 4 == 0 && sender)
            db.addReaction(chat, sender == ines ? tom : ines, message, fixtures::Reaction::liked, at + 120'000'000'000);
        ++n;
    }
}

// A chat whose name and participants' names are longer than any column that shows them,
// with a long perfect-score message and one without text.
void writeLongNamesHome(const std::filesystem::path& home)
{
    fixtures::MessagesDbBuilder db(data::messagesDatabasePath(home));
    // All inserts run in one transaction between begin and commit.
    db.begin();
    const std::int64_t chat =
        db.addGroupChat("The Extraordinarily Long-Winded Committee for Planning Our Cross-Country Summer Road "
                        "Trip, Its Associated Snack Logistics, the Great Gas Station Taquito Debate and the Official "
                        "Playlist Review Board 2025 🚐");
    const std::int64_t people[] = {
        db.addHandle("bartholomew.featherstonehaugh-worthington@example.com"),
        db.addHandle("maximiliana.von.habsburg-lothringen.the.third@example.com"),
        db.addHandle("+447911123456"),
    };
    for (const std::int64_t person : people)
        db.addMember(chat, person);
    // Wrote once and left the chat: no statistics of their own, so their name is no link.
    const std::int64_t former = db.addHandle("someone.who.left.before.the.trip.was.even.planned@example.com");
    using enum fixtures::Reaction;
    const fixtures::Reaction kinds[] = {loved, laughed, liked, emphasized, loved, laughed, questioned, disliked};
    for (int n = 0; n < 40; ++n) {
        // Two messages per day from June 1, with hours cycling 9 to 20. For example, n = 13 is
        // June 7 at 10.
        const std::int64_t at = fixtures::messagesDate(2025, 6, 1 + n / 2, 9 + n % 12);
        // The three members send in turn: people[n % 3].
        const std::int64_t sender = people[n % 3];
        std::string text = "Message number " + std::to_string(n + 1);
        // Message 5 (n = 4) replaces its text with six joined day paragraphs.
        if (n == 4) {
            text.clear();
            for (int day = 1; day <= 6; ++day)
                text += "Day " + std::to_string(day) + ": we leave at dawn, drive until the coffee runs out, stop at "
                        "every roadside attraction with a giant fibreglass animal, and nobody complains about the "
                        "playlist. ";
        }
        // n = 9 is added with no text at all.
        const std::int64_t message = n == 9 ? db.addMessage({.chatId = chat, .handleId = sender, .date = at})
                                            : db.addText(chat, sender, text, at);
        // Reactor count: 3 when n % 5 == 4, else n % 3. So n = 4 gets 3, n = 5 gets 2 and n = 6
        // gets 0.
        const int reactors = n % 5 == 4 ? 3 : n % 3;
        for (int r = 0; r < reactors; ++r) {
            // Reactors start at the person after n and go round. A reaction that lands on the
            // sender is recorded with handle 0. Kinds rotate by n + r; with n = 4 the third
            // reactor is people[1], the sender itself.
            const std::int64_t reactor = people[(n + 1 + r) % 3];
            db.addReaction(chat, reactor == sender ? 0 : reactor, message, kinds[(n + r) % 8], at + 60'000'000'000);
        }
    }
    // The farewell is dated May 30, before every June message, and every member loves it.
    const std::int64_t at = fixtures::messagesDate(2025, 5, 30, 18);
    const std::int64_t farewell = db.addText(chat, former, "Have fun, send pictures!", at);
    for (const std::int64_t person : people)
        db.addReaction(chat, person, farewell, loved, at + 60'000'000'000);
    db.commit();
}

// The chat of the hostile names: a name with an unterminated right-to-left override, a
// letter under a tower of combining marks, a 10,000-character name, and a chat name that
// holds both a tower and 10,000 characters.
const std::string kHostileChatName = "a" + repeated("\u0308", 10000) + " " + repeated("Long chat name ", 700);

void writeHostileNamesHome(const std::filesystem::path& home)
{
    fixtures::MessagesDbBuilder db(data::messagesDatabasePath(home));
    db.begin();
    const std::int64_t chat = db.addGroupChat(kHostileChatName);
    const std::int64_t people[] = {
        db.addHandle("Eve\u202Eevil@example.com"),
        db.addHandle("a" + repeated("\u0308", 10000) + "@example.com"),
        db.addHandle(std::string(10000, 'x') + "@example.com"),
    };
    for (const std::int64_t person : people)
        db.addMember(chat, person);
    using enum fixtures::Reaction;
    for (int n = 0; n < 12; ++n) {
        const std::int64_t at = fixtures::messagesDate(2025, 3, 1 + n, 12);
        const std::int64_t sender = people[n % 3];
        // The first message opens with the override and a 5,000-mark tower. The other eleven are
        // plain and numbered.
        const std::int64_t message =
            db.addText(chat, sender, n == 0 ? "\u202EHello, " + repeated("\u0308", 5000) : "Message " + std::to_string(n), at);
        // Every member other than the sender reacts, with laughed for even n and loved for odd n.
        for (const std::int64_t reactor : people) {
            if (reactor != sender)
                db.addReaction(chat, reactor, message, n % 2 ? loved : laughed, at + 60'000'000'000);
        }
    }
    db.commit();
}

void toStep(app::MurmurexApp& app, int step)
{
    // Only steps forward, so a flow already at or past step is left as it is.
    while (app.onboarding()->currentStep() < step)
        app.onboarding()->nextStep();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
        // Exit code 2 marks wrong usage, apart from 1 for failed shots or a folder that cannot be
        // made.
        return 2;
    }
    // Locale and time zone are pinned before anything is rendered, so the shots do not vary with
    // the machine.
    fixtures::pinTestLocaleAndZone();
    testing_support::prepareQtForTests();
    // The test Qt setup runs in two parts, one before the application object exists and one after.
    QGuiApplication gui(argc, argv);
    testing_support::finishQtSetup();
    // mkpath also creates missing parents and succeeds when the folder already exists.
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    Harness shots(QString::fromLocal8Bit(argv[1]));
    // Runs the gate with the probe unreadable, as the environment leaves it, so onboarding opens.
    const auto noAccess = [](ScreenTestEnvironment&, app::MurmurexApp& app) { app.checkPermissions(); };
    // Reaches the disk access page (step 2), makes the probe readable, then checks, which gives
    // the unlocked state.
    const auto grantAccess = [](ScreenTestEnvironment& env, app::MurmurexApp& app) {
        app.checkPermissions();
        toStep(app, 2);
        env.fileProbe->readable = true;
        app.onboarding()->checkPermission();
    };

    // Nothing is prepared, so the gate never runs and only the checking overlay shows.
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
                     // The check runs while the probe is still unreadable, so access is not
                     // detected.
                     app.onboarding()->checkPermission();
                 });
    shots.window("06-onboarding-full-disk-access-unlocked", ContactsSetup::none, grantAccess);
    shots.window("07-onboarding-contacts", ContactsSetup::none, [&](ScreenTestEnvironment& env, app::MurmurexApp& app) {
        grantAccess(env, app);
        toStep(app, 3);
    });
    // Shots 07 to 09 reach the same step and differ only in their Contacts setup: none, a denied
    // folder, or a store.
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
    // The probe is readable before the gate runs, so the chat list appears and its load is still
    // running when saved.
    shots.window("10-chat-list-loading", ContactsSetup::none, [](ScreenTestEnvironment& env, app::MurmurexApp& app) {
        env.fileProbe->readable = true;
        app.checkPermissions();
    });

    // The Messages database path inside the test home.
    const auto chatsDb = [](ScreenTestEnvironment& env) { return env.home / "Library/Messages/chat.db"; };
    shots.chatList("12-chat-list-demo-home", ContactsSetup::none,
                   [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) { fixtures::writeDemoHome(env.home.path()); });
    shots.chatList("13-chat-list-permission-error", ContactsSetup::store,
                   [&](ScreenTestEnvironment& env, screens::ScreenEnvironment& environment) {
                       // An empty chats database that the replaced opener fails to open with
                       // SQLITE_CANTOPEN.
                       testing_support::writeGroupChatsDb(chatsDb(env), {});
                       environment.database.opener = std::make_shared<testing_support::FailingOpener>(SQLITE_CANTOPEN);
                   });
    // Nothing is written, so the home has no database.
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
            QQuickItem* list = testing_support::firstItemWhere(
                scene.root(), [](QQuickItem* item) { return item->inherits("QQuickListView"); });
            // Called twice with a settle between, then settled longer, so the footer is shown
            // while the next page is fetched.
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            scene.settle(100);
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            scene.settle(300);
        });
    shots.chatList(
        "19-chat-list-keyboard", ContactsSetup::store,
        [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) { fixtures::writeDemoHome(env.home.path()); },
        [](ScreenTestEnvironment&, QmlScene& scene) {
            // Three presses of the down arrow: the third row wears the focus ring.
            for (int i = 0; i < 3; ++i) {
                // The key events go straight to the window with no settle between them, and one
                // settle follows all three.
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(scene.root()->window(), &down);
            }
            scene.settle(100);
        });

    // Focus rings on the chat list: the list reached by Tab with no row chosen (the ring
    // waits on the first row), the banner's close button reached by Shift+Tab, and the
    // first row chosen by Down.
    const auto withDemoHome = [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) {
        fixtures::writeDemoHome(env.home.path());
    };
    shots.chatList("37-chat-list-keyboard-no-row-chosen", ContactsSetup::store, withDemoHome,
                   [](ScreenTestEnvironment&, QmlScene& scene) {
                       // To the refresh button and back to the list.
                       scene.press(Qt::Key_Tab);
                       scene.press(Qt::Key_Tab);
                       scene.settle(100);
                   });
    shots.chatList(
        "39-chat-list-keyboard-banner-close", ContactsSetup::none,
        [](ScreenTestEnvironment& env, screens::ScreenEnvironment&) {
            demoHomeWithoutContacts(env.home.path(), false);
            env.failContactsRequests();
        },
        [](ScreenTestEnvironment&, QmlScene& scene) {
            scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
            scene.settle(100);
        });
    shots.chatList("40-chat-list-keyboard-chosen-row", ContactsSetup::store, withDemoHome,
                   [](ScreenTestEnvironment&, QmlScene& scene) {
                       scene.press(Qt::Key_Down);
                       scene.settle(100);
                   });

    using namespace std::chrono_literals;
    // Stops 1500 ms into the load, on the loading page. The shots after it run the load to its
    // end.
    shots.chatDetail("20-chat-detail-loading", 1500ms, false);
    shots.chatDetail("21-chat-detail-content", std::nullopt, false);
    shots.chatDetail("22-chat-detail-whole-page", std::nullopt, true);
    shots.chatDetail("23-chat-detail-error", std::nullopt, false, [](ScreenTestEnvironment& env) {
        std::filesystem::remove(env.home / "Library/Messages/chat.db");
    });
    shots.chatDetail("24-chat-detail-empty", std::nullopt, false, [](ScreenTestEnvironment& env) {
        // Every message of the chat gone: nobody wrote anything.
        sqlite3* db = nullptr;
        // Opens the home's database directly and deletes every chat_message_join row, so the
        // chosen chat keeps no messages.
        sqlite3_open((env.home / "Library/Messages/chat.db").c_str(), &db);
        sqlite3_exec(db, "DELETE FROM chat_message_join", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    // The demo home's richest chat: every award and perfect scores.
    const ChatChoice everyAward{.pick = [](data::iMessageDatabase& database, const data::iMessageChatWithCount& chat) {
        const auto statistics = database.getComprehensiveStatistics(chat.id());
        return statistics.perfectScoreStats && statistics.funniestParticipant() && statistics.mostLovedParticipant() &&
               statistics.mostLikedParticipant() && statistics.mostEmphasizedParticipant();
    }};
    shots.chatDetail("25-chat-detail-every-award", std::nullopt, true, {}, everyAward);
    // The first chat with no display name and no perfect-score statistics.
    shots.chatDetail("26-chat-detail-unnamed-without-perfect-scores", std::nullopt, true, {},
                     {.pick = [](data::iMessageDatabase& database, const data::iMessageChatWithCount& chat) {
                         return !chat.chat.displayName &&
                                !database.getComprehensiveStatistics(chat.id()).perfectScoreStats;
                     }});
    shots.chatDetail("27-chat-detail-long-names", std::nullopt, true, {}, {.writeHome = writeLongNamesHome});
    // Three pasted 5 MB logs that everyone reacted to, a 1 MB chat name, members named by
    // pasted documents, and emoji whose cut would glue them together.
    shots.chatDetail("35-chat-detail-huge-texts", std::nullopt, true, {},
                     {.writeHome = testing_support::writeHugeTextsHome,
                      .pick = [](data::iMessageDatabase&, const data::iMessageChatWithCount& chat) {
                          return chat.chat.displayName.has_value();
                      }});
    // The loading page of a chat whose name is wider than the window: its title elides.
    const auto chatNamed = [](const std::string& name) {
        // A home with one chat of the given name and 12 messages.
        return ChatChoice{.writeHome = [name](const std::filesystem::path& home) {
            testing_support::writeGroupChatsDb(data::messagesDatabasePath(home), {{.name = name, .messageCount = 12}});
        }};
    };
    shots.chatDetail("41-chat-detail-loading-long-name", 1500ms, false, {}, chatNamed(testing_support::kCommitteeChatName));
    shots.chatDetail("42-chat-detail-loading-500-character-name", 1500ms, false, {},
                     chatNamed(testing_support::fiveHundredCharacterChatName()));
    // Focus rings: the page's first Tab stop, then a participant link further down.
    shots.chatDetail("28-chat-detail-keyboard-back", std::nullopt, false, {}, {},
                     [](QmlScene& scene) { scene.press(Qt::Key_Tab); });
    shots.chatDetail("29-chat-detail-keyboard-link", std::nullopt, false, {}, {}, [](QmlScene& scene) {
        // Up to 60 Tab presses, stopping once participants/1 holds the focus.
        for (int i = 0; i < 60; ++i) {
            scene.press(Qt::Key_Tab);
            QQuickItem* focused = scene.focusItem();
            if (focused && focused->property("focusKey").toString() == QStringLiteral("participants/1"))
                break;
        }
    });

    // The ring of a sender link under "All Perfect Score Messages", reached by Tab.
    shots.chatDetail("38-chat-detail-keyboard-sender-link", std::nullopt, false, {}, everyAward, [](QmlScene& scene) {
        // Up to 100 Tab presses, stopping at the first focusKey that starts with senders/.
        for (int i = 0; i < 100; ++i) {
            scene.press(Qt::Key_Tab);
            QQuickItem* focused = scene.focusItem();
            if (focused && focused->property("focusKey").toString().startsWith(QStringLiteral("senders/")))
                break;
        }
    });

    // This home lives until main returns, which covers the loading shot below.
    fixtures::TempDir demoHome;
    fixtures::writeDemoHome(demoHome.path());
    shots.loading("11-loading-five-messages", demoHome.path());

    // Turns a condition on (statistics, one participant's stats) into a pick that returns the
    // first matching participant's index, or none.
    const auto firstWhere = [](auto condition) {
        return [condition](const data::GroupChatStatistics& statistics) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < statistics.tapbackStats.size(); ++i) {
                if (condition(statistics, statistics.tapbackStats[i]))
                    return i;
            }
            return std::nullopt;
        };
    };
    {
        // Names from the demo home's Contacts store.
        ScreenTestEnvironment contacts(ContactsSetup::none);
        fixtures::writeDemoHome(contacts.home.path());
        const auto busiest = [](const data::GroupChatStatistics& statistics) -> std::optional<std::size_t> {
            const auto& all = statistics.tapbackStats;
            // Picks the participant with the most messages sent. max_element keeps the first of
            // equal maxima, and an empty list gives none.
            const auto most = std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
                return a.messagesSent < b.messagesSent;
            });
            return most == all.end() ? std::nullopt : std::optional<std::size_t>(most - all.begin());
        };
        shots.participant("30-participant-busiest", contacts.home.path(), "Family 🏡", busiest);
        shots.participant("31-participant-perfect-scores", contacts.home.path(), "Wedding Planning 💍",
                          firstWhere([](const data::GroupChatStatistics& statistics, const data::TapbackStats& stats) {
                              const auto& perfect = statistics.perfectScoreStats;
                              return perfect && std::any_of(perfect->topMessages.begin(), perfect->topMessages.end(),
                                                            [&](const data::PerfectScoreMessage& message) {
                                                                return message.senderHandle.id == stats.participantHandle.id;
                                                            });
                          }));
        // The same busiest pick, applied to a chat where that participant has no reactions to
        // show.
        shots.participant("32-participant-no-reactions", contacts.home.path(), "Chess Club ♟️", busiest);
    }
    {
        fixtures::TempDir home;
        writeHostileNamesHome(home.path());
        shots.participant("34-participant-hostile-names", home.path(), kHostileChatName,
                          firstWhere([](const data::GroupChatStatistics&, const data::TapbackStats& stats) {
                              // Picks the member whose handle starts with "Eve", the one carrying
                              // the override character.
                              return stats.displayName().starts_with("Eve");
                          }));
    }
    {
        // Names from the home's own Contacts store.
        ScreenTestEnvironment contacts(ContactsSetup::none);
        testing_support::writeHugeTextsHome(contacts.home.path());
        shots.participant("36-participant-huge-texts", contacts.home.path(), testing_support::hugeTexts().chatName,
                          firstWhere([](const data::GroupChatStatistics&, const data::TapbackStats& stats) {
                              return stats.displayName().starts_with("Ann ");
                          }));
    }
    {
        fixtures::TempDir home;
        writeQuietMemberHome(home.path());
        shots.participant("33-participant-no-messages", home.path(), "Film Society 🎬",
                          firstWhere([](const data::GroupChatStatistics&, const data::TapbackStats& stats) {
                              // In the quiet-member home, the only member with no messages sent is
                              // the one who only reacts.
                              return stats.messagesSent == 0;
                          }));
    }
    // Returns 0 when every shot was written without a finding, and 1 otherwise.
    return shots.result();
}
