/*
 * Loads the ParticipantDetailView and ReactionBarChart QML components in a QmlScene with real view
 * models and checks what a user would meet. It covers the visible texts in reading order, which
 * sections and dividers show, how long texts are cut, that chart text stays inside its frame, and
 * how keys scroll the page and emit back. member builds per-person statistics, and pageTexts
 * loads, settles and reads a whole page. Each test that loads a page ends by requiring
 * takeQtWarnings to be empty, so a QML warning fails it even when every value matches.
 */
#include "ItemSearch.h"
#include "QmlScene.h"
#include "ScopedIcuLocale.h"
#include "screens/ParticipantDetailViewModel.h"
#include "screens/ReactionChart.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using testing_support::itemNamed;
using testing_support::itemsWhere;
using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

using namespace std::chrono;

// Leaves tapbacksSent at its default, which the page shows as 0 in the Reactions Sent card.
data::TapbackStats member(std::int64_t id, std::string address, std::int64_t messages, std::int64_t received)
{
    data::TapbackStats stats;
    stats.participantId = id;
    stats.participantHandle.id = id;
    stats.participantHandle.phoneNumber = std::move(address);
    stats.messagesSent = messages;
    stats.tapbacksReceived = received;
    return stats;
}

// The page's texts, top to bottom, once it has loaded and settled.
QStringList pageTexts(screens::ParticipantDetailViewModel& model)
{
    QmlScene scene;
    // A failed load returns no texts, so the caller's comparison fails with the whole expected
    // list as the difference. The 4000-point height is tall enough for every section in the
    // expected lists.
    if (!scene.load(QStringLiteral("ParticipantDetailView"),
                    {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                     {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                    QSize(1200, 4000)))
        return {};
    scene.settle();
    return scene.visibleTexts();
}

// Same en_US locale pin as the view-model tests, so grouped numbers and dates match the literals.
class ParticipantDetailViewQmlTest : public ::testing::Test {
    testing_support::ScopedIcuLocale english_{"en_US"};
};

TEST_F(ParticipantDetailViewQmlTest, ShowsEverySectionInOrder)
{
    auto ana = member(1, "ana@example.com", 2, 1234);
    ana.receivedBreakdown.loved = 1234;
    const auto ben = member(2, "ben@example.com", 3, 0);
    data::PerfectScoreMessage perfect;
    perfect.messageId = 9;
    perfect.senderHandle.id = 1;
    perfect.reactionCount = 2;
    perfect.messageDate = sys_days{2024y / June / 3} + 12h;
    // Ana has 2 of the chat's 5 messages, which is 40.0%, and 1234 reactions, an average of
    // 617.00. Ben's 3 messages put her second there, but she is first everywhere else. The one
    // perfect-score message is hers (sender id 1) and has no text, so it shows as media.
    screens::ParticipantDetailViewModel model(ana, QStringLiteral("Book Club"), 2, {perfect}, {ana, ben});

    // Top to bottom; texts on one line by their top edge.
    const QStringList expected = {
        "‹", "ana",
        "ana", "in \u2068Book Club\u2069", "2", "1,234", "0", "Messages", "Reactions Received", "Reactions Sent",
        "617.00", "Average Reactions Per Message",
        "Rankings", "How \u2068ana\u2069 ranks among all participants",
        "Messages Sent", "💬", "🥈", "Rank 2 of 2",
        "Reactions Received", "⭐", "🥇", "Rank 1 of 2",
        "Reactions Sent", "📤", "🥇", "Rank 1 of 2",
        "Avg Reactions Per Message", "📊", "🥇", "Rank 1 of 2",
        "Messages Sent", "Total messages sent in this group chat", "2", "40.0%", "of all messages", "Total Messages",
        "Reactions Received", "How others react to \u2068ana\u2069's messages",
        "Loved", "❤️", "1,234",
        "0", "500", "1,000", "1,500",
        "Reactions Sent", "How \u2068ana\u2069 reacts to others", "No reactions sent",
        "Perfect Score Messages", "1 messages that got reactions from everyone",
        "⭐", "🖼", "Image or media", "2 reactions", "June 3, 2024",
    };
    EXPECT_EQ(pageTexts(model), expected);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST_F(ParticipantDetailViewQmlTest, SomeoneWithoutMessagesOrPerfectScores)
{
    // Quiet has no messages, so her page should drop the average card and the average ranking row.
    // Since the only perfect-score message is ben's, it should drop the whole perfect-score
    // section too.
    const auto quiet = member(1, "quiet@example.com", 0, 0);
    const auto ben = member(2, "ben@example.com", 3, 0);
    data::PerfectScoreMessage bens;
    bens.messageId = 9;
    bens.senderHandle.id = 2;
    bens.messageText = "Ben's";
    screens::ParticipantDetailViewModel quietsScreen(quiet, QStringLiteral("Group Chat"), 2, {bens}, {quiet, ben});
    screens::ParticipantDetailViewModel bensScreen(ben, QStringLiteral("Group Chat"), 2, {bens}, {quiet, ben});

    const QStringList texts = pageTexts(quietsScreen);
    EXPECT_TRUE(texts.contains("in \u2068Group Chat\u2069"));
    EXPECT_TRUE(texts.contains("0.0%"));
    EXPECT_TRUE(texts.contains("No reactions received"));
    EXPECT_EQ(texts.last(), "No reactions sent");
    for (const char* absent : {"Average Reactions Per Message", "Avg Reactions Per Message", "Perfect Score Messages", "Ben's"})
        EXPECT_FALSE(texts.contains(absent)) << absent;

    // Neither the section nor the divider before it, which has no text of its own; Ben,
    // with a perfect score of his own, has both.
    const struct {
        screens::ParticipantDetailViewModel* screen;
        bool shown;
    } cases[] = {{&quietsScreen, false}, {&bensScreen, true}};
    // The divider has no text, so visibility is read from the named items directly; the same page
    // must show both for ben.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen->navigationTitle().toStdString());
        QmlScene page;
        ASSERT_TRUE(page.load(QStringLiteral("ParticipantDetailView"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(c.screen)}}, QSize(1200, 4000)));
        page.settle();
        for (const char* name : {"perfectScoresDivider", "perfectScoresSection"}) {
            const QQuickItem* item = itemNamed(page.root(), QString::fromUtf8(name));
            ASSERT_NE(item, nullptr) << name;
            EXPECT_EQ(item->isVisible(), c.shown) << name;
        }
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST_F(ParticipantDetailViewQmlTest, LongTextsAreCut)
{
    const std::string word(30, 'n');
    // Five 30-letter words before the domain give a display name far wider than the 600-point
    // page, forcing it to wrap.
    const auto named = member(1, word + " " + word + " " + word + " " + word + " " + word + "@example.com", 1, 1);
    data::PerfectScoreMessage perfect;
    perfect.senderHandle.id = 1;
    QString story;
    for (int i = 0; i < 200; ++i)
        story += QStringLiteral("word ");
    perfect.messageText = story.toStdString();
    screens::ParticipantDetailViewModel model(named, QStringLiteral("Book Club"), 1, {perfect}, {named});
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("ParticipantDetailView"),
                           {{QStringLiteral("viewModel"), QVariant::fromValue(&model)}}, QSize(600, 2000)));
    scene.settle();

    const struct {
        const char* item;
        int lines;
    } cases[] = {{"participantName", 2}, {"perfectScoreText", 3}};
    for (const auto& c : cases) {
        const QQuickItem* text = itemNamed(scene.root(), QString::fromUtf8(c.item));
        ASSERT_NE(text, nullptr) << c.item;
        EXPECT_EQ(text->property("lineCount").toInt(), c.lines) << c.item;
        EXPECT_TRUE(text->property("truncated").toBool()) << c.item;
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// A chart's frame holds the whole chart: with one bar, bar and axis labels share 50 points.
TEST_F(ParticipantDetailViewQmlTest, AChartFillsItsFrameWithItsAxisLabels)
{
    // Each pass fills the first types fields with 3, 4, 5 and so on, so exactly that many bars
    // exist and the chart's implicit height should be 50 per bar.
    for (const int types : {1, 2, 6}) {
        SCOPED_TRACE(types);
        data::ReactionBreakdown breakdown;
        // Pointers in the breakdown's type order let the loop set a prefix of the fields.
        std::int64_t* counts[] = {&breakdown.loved,    &breakdown.liked,      &breakdown.disliked,
                                  &breakdown.laughed,  &breakdown.emphasized, &breakdown.questioned};
        for (int i = 0; i < types; ++i)
            *counts[i] = 3 + i;
        const QVariantMap chart = screens::ReactionChart::of(breakdown).toVariant();
        QmlScene scene;
        ASSERT_TRUE(scene.load(QStringLiteral("ReactionBarChart"),
                               {{QStringLiteral("bars"), chart.value(QStringLiteral("bars"))},
                                {QStringLiteral("ticks"), chart.value(QStringLiteral("ticks"))},
                                {QStringLiteral("frameHeight"), chart.value(QStringLiteral("frameHeight"))}},
                               QSize(600, 400)));
        scene.settle();
        QQuickItem* root = scene.root();
        EXPECT_EQ(root->implicitHeight(), 50.0 * types);
        // Every text drawn (names, annotations, axis labels) lies inside the frame.
        const auto texts = itemsWhere(root, [](QQuickItem* item) { return item->inherits("QQuickText") && item->isVisible(); });
        for (QQuickItem* text : texts) {
            // Each text's box is mapped into the chart root's coordinates so its top and bottom
            // can be checked against 0 and the implicit height.
            const QRectF box = text->mapRectToItem(root, QRectF(0, 0, text->width(), text->height()));
            EXPECT_GE(box.top(), 0.0) << text->property("text").toString().toStdString();
            EXPECT_LE(box.bottom(), root->implicitHeight()) << text->property("text").toString().toStdString();
        }
    }
}

// With no control taking them, the page keys scroll by a line, by a screen less a line,
// or to either end, never past an end; Escape and Alt+Left ask to go back, and so do
// Return and Space on the back button, where the arrows still scroll.
TEST_F(ParticipantDetailViewQmlTest, ThePageKeysScrollAndGoBack)
{
    auto ana = member(1, "ana@example.com", 2, 1234);
    ana.receivedBreakdown.loved = 1234;
    const auto ben = member(2, "ben@example.com", 3, 0);
    data::PerfectScoreMessage perfect;
    perfect.senderHandle.id = 1;
    perfect.reactionCount = 2;
    screens::ParticipantDetailViewModel model(ana, QStringLiteral("Book Club"), 2, {perfect}, {ana, ben});
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("ParticipantDetailView"),
                           {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                            {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                           QSize(900, 500)));
    scene.settle();
    // Counts back() emissions across all steps, so the backs column below is cumulative.
    QSignalSpy back(scene.root(), SIGNAL(back()));
    QQuickItem* page = itemNamed(scene.root(), QStringLiteral("page"));
    ASSERT_NE(page, nullptr);
    // One screen of scrolling is the page's height less one 40-point line, the same step the arrow
    // keys use.
    const double screen = page->height() - 40;
    const double end = page->property("contentHeight").toDouble() - page->height();
    // The walk needs more than two screens of room so PageDown and Space land at 40 + screen
    // rather than at the end.
    ASSERT_GT(end, 40 + 2 * screen) << "the page is taller than two screens";

    // Steps run in order, each starting from the previous scroll position. Alt+Down and a bare
    // Left do nothing, PageDown at the end stays there, and Up at the top stays at 0. Tab moves
    // focus to the back button without scrolling.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        double contentY;
        int backs;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 40, 0},
        {Qt::Key_Down, Qt::NoModifier, 80, 0},
        {Qt::Key_Up, Qt::NoModifier, 40, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 40 + screen, 0},
        {Qt::Key_Space, Qt::ShiftModifier, 40, 0},
        {Qt::Key_Space, Qt::NoModifier, 40 + screen, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 40, 0},
        {Qt::Key_Down, Qt::AltModifier, 40, 0},
        {Qt::Key_End, Qt::NoModifier, end, 0},
        {Qt::Key_PageDown, Qt::NoModifier, end, 0},
        {Qt::Key_Home, Qt::NoModifier, 0, 0},
        {Qt::Key_Up, Qt::NoModifier, 0, 0},
        {Qt::Key_Escape, Qt::NoModifier, 0, 1},
        {Qt::Key_Left, Qt::AltModifier, 0, 2},
        {Qt::Key_Left, Qt::NoModifier, 0, 2},
        // The back button is the page's first stop.
        {Qt::Key_Tab, Qt::NoModifier, 0, 2},
        {Qt::Key_Down, Qt::NoModifier, 40, 2},
        {Qt::Key_Return, Qt::NoModifier, 40, 3},
        {Qt::Key_Space, Qt::NoModifier, 40, 4},
    };
    int n = 0;
    for (const auto& step : steps) {
        scene.press(step.key, step.modifiers);
        scene.settle(16);
        // contentY is compared after every key, so a wrong step is reported by its index n.
        EXPECT_DOUBLE_EQ(page->property("contentY").toDouble(), step.contentY) << "step " << n;
        EXPECT_EQ(back.count(), step.backs) << "step " << n;
        ++n;
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
