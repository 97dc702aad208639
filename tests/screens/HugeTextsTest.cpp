// Other people's texts of megabytes: a name holding a pasted document, messages holding
// pasted logs. Every string the models hand to QML is cut to its bound before it leaves
// C++, so Qt never lays out more than a screen can show.
#include "ChatListFixture.h"
#include "HugeTextsHome.h"
#include "ScopedIcuLocale.h"
#include "ScreenTestEnvironment.h"
#include "fixtures/IcuCharacters.h"
#include "platform/ShownTextBuilder.h"
#include "screens/GroupChatDetailViewModel.h"

#include <QAbstractItemModel>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using testing_support::hugeTexts;
using testing_support::ScreenTestEnvironment;

namespace {

struct HandedString {
    std::string path;
    QString text;
};

void collectObject(QObject* object, const std::string& path, std::vector<HandedString>& out, int depth = 0);

void collect(const QVariant& value, const std::string& path, std::vector<HandedString>& out, int depth)
{
    if (value.metaType() == QMetaType::fromType<QString>()) {
        out.push_back({path, value.toString()});
    } else if (value.metaType() == QMetaType::fromType<QStringList>()) {
        const QStringList list = value.toStringList();
        for (qsizetype i = 0; i < list.size(); ++i)
            out.push_back({path + "[" + std::to_string(i) + "]", list[i]});
    } else if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        for (auto entry = map.begin(); entry != map.end(); ++entry)
            collect(entry.value(), path + "." + entry.key().toStdString(), out, depth);
    } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            collect(list[i], path + "[" + std::to_string(i) + "]", out, depth);
    } else if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        if (QObject* object = value.value<QObject*>())
            collectObject(object, path, out, depth + 1);
    }
}

// Every string a QML view can read from the object: its properties, what they hold, the
// objects they lead to, and every role of every row of a list model.
void collectObject(QObject* object, const std::string& path, std::vector<HandedString>& out, int depth)
{
    if (depth > 4)
        return;
    const QMetaObject* meta = object->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        collect(property.read(object), path + "." + property.name(), out, depth);
    }
    if (const auto* model = qobject_cast<const QAbstractItemModel*>(object)) {
        const QHash<int, QByteArray> roles = model->roleNames();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (auto role = roles.begin(); role != roles.end(); ++role) {
                collect(model->data(model->index(row, 0), role.key()),
                        path + "[" + std::to_string(row) + "]." + role.value().toStdString(), out, depth);
            }
        }
    }
}

// Collects what the object shows every time its loading screen moves on.
void followLoading(screens::LoadingViewModel& loading, std::vector<HandedString>& out)
{
    const auto snapshot = [&loading, &out] { collectObject(&loading, "loading", out); };
    QObject::connect(&loading, &screens::LoadingViewModel::messagesChanged, snapshot);
    QObject::connect(&loading, &screens::LoadingViewModel::currentOperationChanged, snapshot);
}

// A message's text may keep 2,000 characters; every other string, 500. Written out, so
// that a bound grown in the code fails here.
std::size_t boundOf(const std::string& path)
{
    const bool message = path.find("perfectScores") != std::string::npos && path.ends_with(".text");
    return message ? 2000 : 500;
}

// The strings that break their bound, read as characters by ICU: more characters than
// the bound and "…", or a character of more than 31 code points.
std::vector<std::string> overBound(const std::vector<HandedString>& strings)
{
    std::vector<std::string> problems;
    for (const HandedString& string : strings) {
        const std::vector<std::string> characters = fixtures::icuCharacters(string.text.toStdString());
        std::size_t longest = 0;
        for (const std::string& character : characters)
            longest = std::max(longest, fixtures::codePointCount(character));
        const bool cut = !characters.empty() && characters.back() == "\u2026";
        if (characters.size() - (cut ? 1 : 0) > boundOf(string.path) ||
            longest > platform::maxCodePointsPerCharacter) {
            problems.push_back(string.path + ": " + std::to_string(characters.size()) + " characters, the longest of " +
                               std::to_string(longest) + " code points");
        }
    }
    return problems;
}

std::string firstFew(const std::vector<std::string>& problems)
{
    std::string text;
    for (std::size_t i = 0; i < std::min<std::size_t>(problems.size(), 10); ++i)
        text += "\n  " + problems[i];
    return text;
}

// The strings at paths that contain part (and end in ending).
std::vector<QString> at(const std::vector<HandedString>& strings, const std::string& part,
                        const std::string& ending = "")
{
    std::vector<QString> found;
    for (const HandedString& string : strings) {
        if (string.path.find(part) != std::string::npos && string.path.ends_with(ending))
            found.push_back(string.text);
    }
    return found;
}

class HugeTextsTest : public ::testing::Test {
protected:
    testing_support::ScopedIcuLocale english_{"en_US"};
};

// Three messages of 5 MB that everyone reacted to, a chat name and member names of 1 MB:
// the chat's screen and each participant's screen hand QML only cut texts, and still
// show the start of each.
TEST_F(HugeTextsTest, ChatAndParticipantScreensHandQmlOnlyCutTexts)
{
    ScreenTestEnvironment env(testing_support::ContactsSetup::none);
    testing_support::writeHugeTextsHome(env.home.path());
    const screens::ScreenEnvironment environment = env.environment();
    auto database = std::make_shared<data::iMessageDatabase>(std::nullopt, environment.database);
    const auto chats = database->getGroupChatsWithCounts(10, 0);
    ASSERT_EQ(chats.size(), 2u);

    for (const data::iMessageChatWithCount& chat : chats) {
        const bool named = chat.chat.displayName.has_value();
        SCOPED_TRACE(named ? "the named chat" : "the unnamed chat");
        auto model = screens::GroupChatDetailViewModel::create(environment, database, chat);
        std::vector<HandedString> strings;
        followLoading(*model->loadingViewModel(), strings);
        model->onAppearAction();
        env.scheduler->runAll();
        ASSERT_EQ(model->mainContent(), QStringLiteral("content"));
        collectObject(model.get(), "chat", strings);
        int participants = 0;
        for (int i = 0;; ++i) {
            std::unique_ptr<QObject> participant(model->participantDetailForStats(i));
            if (!participant)
                break;
            collectObject(participant.get(), "participant" + std::to_string(i), strings);
            ++participants;
        }
        EXPECT_EQ(participants, 4) << "the three members and the user";

        const std::vector<std::string> problems = overBound(strings);
        EXPECT_TRUE(problems.empty()) << problems.size() << " strings over their bound:" << firstFew(problems);

        const std::vector<QString> names = at(strings, "participantRows");
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString& name) {
            return name.startsWith(QStringLiteral("Ann Lee, Esq.")) && name.endsWith(QStringLiteral("…"));
        })) << "Ann's name is shown, cut";
        if (!named)
            continue;
        EXPECT_TRUE(model->title().startsWith(QStringLiteral("Road Trip Planning Day 1:")));
        const std::vector<QString> messages = at(strings, "chat.perfectScores.messages");
        const auto shownMessages = std::count_if(messages.begin(), messages.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("Pasted by")) && text.endsWith(QStringLiteral("…"));
        });
        EXPECT_EQ(shownMessages, 3) << "each message is shown, cut";
        const std::vector<QString> cards = at(strings, "perfectScores.cards");
        EXPECT_EQ(std::count_if(cards.begin(), cards.end(),
                                [](const QString& text) { return text.startsWith(QStringLiteral("Pasted by")); }),
                  3)
            << "each participant's card shows their message";
    }
}

// The chat list's rows and its loading narration, over the same chats.
TEST_F(HugeTextsTest, ChatListHandsQmlOnlyCutTexts)
{
    testing_support::ChatListFixture f(testing_support::ContactsSetup::none);
    testing_support::writeHugeTextsHome(f.env.home.path());
    std::vector<HandedString> strings;
    followLoading(*f.model->loadingViewModel(), strings);
    f.scriptDraws(1);
    f.model->loadChats();
    f.runToEnd();
    collectObject(f.model.get(), "list", strings);

    const std::vector<std::string> problems = overBound(strings);
    EXPECT_TRUE(problems.empty()) << problems.size() << " strings over their bound:" << firstFew(problems);

    const std::vector<QString> titles = at(strings, "list.chats[", ".title");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("Road Trip Planning")) && titles[0].endsWith(QStringLiteral("…")));
    EXPECT_TRUE(titles[1].startsWith(QStringLiteral("\u2068Ann Lee, Esq.")));
    const std::vector<QString> narration = at(strings, "loading");
    EXPECT_TRUE(std::any_of(narration.begin(), narration.end(), [](const QString& text) {
        return text.contains(QStringLiteral("\u2068Road Trip Planning"));
    })) << "the narration names a chat";
}

} // namespace
