#include "GroupChatDetailFixture.h"
#include "QmlScene.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testing_support::DetailChatShape;
using testing_support::GroupChatDetailFixture;
using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

using namespace std::chrono_literals;

struct Page {
    explicit Page(GroupChatDetailFixture& fixture) : f(fixture)
    {
        takeQtWarnings();
        loaded = scene.load(QStringLiteral("GroupChatDetailView"),
                            {{QStringLiteral("viewModel"), QVariant::fromValue(f.model.get())},
                             {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                            QSize(900, 1200));
    }
    bool shows(const QString& text) const { return scene.visibleTexts().contains(text); }

    GroupChatDetailFixture& f;
    QmlScene scene;
    bool loaded = false;
};

TEST(GroupChatDetailViewQmlTest, LoadingThenTheParticipantsSection)
{
    GroupChatDetailFixture f;
    Page page(f);
    ASSERT_TRUE(page.loaded);
    f.model->onAppearAction();
    f.env.scheduler->drain();
    page.scene.settle(100);
    EXPECT_EQ(page.scene.visibleTexts().mid(0, 4), (QStringList{"‹", "Friends", "Friends", "Opening \u2068Friends\u2069..."}));
    EXPECT_TRUE(page.shows("Connecting to database"));

    f.runToEnd();
    page.scene.settle(500);
    const QStringList texts = page.scene.visibleTexts();
    EXPECT_EQ(texts.mid(0, 4), (QStringList{"‹", "Friends", "Friends", "Total Messages"})) << "the summary card first";
    const QStringList expected = {
        "Messages by Participant",
        "Total number of messages sent by each person in the chat. Tap a name to see details.",
        "Me", "5", "(555) 123-4567", "4", "Ann Lee", "3", "carol", "2"};
    const qsizetype section = texts.indexOf(expected.front());
    ASSERT_GE(section, 0);
    EXPECT_EQ(texts.mid(section, expected.size()), expected);
    EXPECT_LT(section, texts.indexOf("Reaction Statistics"));
    EXPECT_LT(texts.indexOf("Reaction Statistics"), texts.indexOf("🎯 Perfect Scores"));
    EXPECT_FALSE(page.shows("Opening \u2068Friends\u2069..."));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST(GroupChatDetailViewQmlTest, ErrorAndEmptyStates)
{
    struct Case {
        const char* name;
        bool emptyChat;
        bool removeDatabase;
        QStringList shown;
    };
    const Case cases[] = {
        {"error", false, true,
         {"‹", "Friends", "⚠", "Error",
          "Failed to load statistics: The operation couldn\u2019t be completed. (Murmurex.iMessageDatabaseError error 2.)"}},
        {"empty", true, false, {"‹", "Friends", "📊", "No messages found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailChatShape shape;
        shape.empty = c.emptyChat;
        GroupChatDetailFixture f(shape);
        if (c.removeDatabase)
            std::filesystem::remove(f.chatDb());
        Page page(f);
        ASSERT_TRUE(page.loaded);
        f.model->onAppearAction();
        f.runToEnd();
        page.scene.settle(500);
        EXPECT_EQ(page.scene.visibleTexts(), c.shown);
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

// The first item of the tree whose QML type has this name.
QQuickItem* itemOfType(QQuickItem* item, const char* type)
{
    if (QString::fromUtf8(item->metaObject()->className()).startsWith(QString::fromUtf8(type) + "_QMLTYPE"))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemOfType(child, type))
            return found;
    }
    return nullptr;
}

// The first visible Text under item that shows exactly this text.
QQuickItem* textUnder(QQuickItem* item, const QString& text)
{
    if (!item->isVisible())
        return nullptr;
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = textUnder(child, text))
            return found;
    }
    return nullptr;
}

TEST(GroupChatDetailViewQmlTest, ARowOfMessagesByParticipantOpensItsParticipantIfKnown)
{
    // Eve left the chat: her row has no reaction statistics behind it.
    GroupChatDetailFixture f({.formerMember = true});
    takeQtWarnings();
    QmlScene scene;
    ASSERT_TRUE(scene.loadDocument("import QtQuick.Controls\n"
                                   "import Murmurex.Screens\n"
                                   "StackView {\n"
                                   "    id: stack\n"
                                   "    required property var chat\n"
                                   "    initialItem: GroupChatDetailView { viewModel: stack.chat; backGlyph: \"‹\" }\n"
                                   "}\n",
                                   {{QStringLiteral("chat"), QVariant::fromValue(f.model.get())}}, QSize(900, 3000)));
    f.runToEnd();
    scene.settle(500);
    QQuickItem* section = itemOfType(scene.root(), "MessagesByParticipantSection");
    ASSERT_NE(section, nullptr);
    QSignalSpy chosen(section, SIGNAL(participantChosen(QVariant)));

    QQuickItem* eve = textUnder(section, QStringLiteral("eve"));
    ASSERT_NE(eve, nullptr);
    scene.click(eve);
    scene.settle(1000);
    EXPECT_EQ(chosen.size(), 0) << "a plain row is no link";
    EXPECT_EQ(scene.root()->property("depth").toInt(), 1);

    QQuickItem* ann = textUnder(section, QStringLiteral("Ann Lee"));
    ASSERT_NE(ann, nullptr);
    scene.click(ann);
    scene.settle(1000);
    ASSERT_EQ(scene.root()->property("depth").toInt(), 2);
    const auto* page = scene.root()->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    const auto* participant = page->property("viewModel").value<QObject*>();
    ASSERT_NE(participant, nullptr);
    EXPECT_EQ(participant->property("navigationTitle").toString().toStdString(), "Ann Lee");
    EXPECT_TRUE(scene.visibleTexts().contains("in \u2068Friends\u2069"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
