// Names and chat names come from other people. Whatever they hold, the app's own words
// keep their order on screen, no text draws outside its item, and no name takes more
// than its share of the page.
#include "ItemSearch.h"
#include "QmlScene.h"
#include "ScopedIcuLocale.h"
#include "screens/LoadingViewModel.h"
#include "screens/ParticipantDetailViewModel.h"
#include "screens/Theme.h"
#include "fixtures/RepeatedText.h"

#include <QGlyphRun>
#include <QQuickItem>
#include <QTextLayout>

#include <gtest/gtest.h>

using testing_support::QmlScene;

namespace {

using fixtures::repeated;

// label goes to SCOPED_TRACE so a failure names the case; name is raw UTF-8 that is used both as a
// display name and inside an address.
struct HostileName {
    const char* label;
    std::string name;
};

// Built once on first call and shared by every test; the cases mix direction-control characters,
// very long text and stacked combining marks.
const std::vector<HostileName>& hostileNames()
{
    static const std::vector<HostileName> names = {
        {"right-to-left override", "Eve\u202Eevil"},
        {"override first", "\u202EEve"},
        {"right-to-left isolate left open", "Eve\u2067evil"},
        {"stray pop, then an override", "Eve\u2069\u202Eevil"},
        {"paragraph break, then an override", "Eve\u2029\u202Eevil"},
        {"right-to-left letters, then an override", "\u05D0\u05D1\u05D2\u202E"},
        {"10,000 characters", std::string(10000, 'x')},
        {"10,000 characters in words", repeated("Long name ", 1000)},
        {"combining-mark tower", "a" + repeated("\u0308", 10000)},
    };
    return names;
}

// Gives each member nonzero tapbacks in both directions, with one loved received and one liked
// sent; the address is stored as the handle's phoneNumber even when it is an email address.
data::TapbackStats member(std::int64_t id, std::string address, std::int64_t messages)
{
    data::TapbackStats stats;
    stats.participantId = id;
    stats.participantHandle.id = id;
    stats.participantHandle.phoneNumber = std::move(address);
    stats.messagesSent = messages;
    stats.tapbacksReceived = 1;
    stats.tapbacksSent = 1;
    stats.receivedBreakdown.loved = 1;
    stats.sentBreakdown.liked = 1;
    return stats;
}

// A participant screen whose participant and chat both carry the name.
struct HostileParticipant {
    // person is declared before model, so it is already built when the model receives it; the chat
    // name is the same hostile string, and the member list adds a second member with 3 messages.
    explicit HostileParticipant(const std::string& name)
        : person(member(1, name + "@example.com", 2))
        , model(person, QString::fromStdString(name), 2, {}, {person, member(2, "ben@example.com", 3)})
    {
    }
    data::TapbackStats person;
    screens::ParticipantDetailViewModel model;
};

// Where a character is drawn on a line laid out as a Text item lays it out: the x of its
// first glyph, or nothing when it draws no glyph.
std::optional<double> drawnAt(const QTextLayout& layout, qsizetype position)
{
    // Asking for runs covering one character from `position` yields only that character's glyphs;
    // a control character or a mark that draws nothing leaves no positions, which gives nullopt.
    for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(position), 1)) {
        if (!run.positions().isEmpty())
            return run.positions().front().x();
    }
    return std::nullopt;
}

// The app's words (or other names) of `text`, in the order they must read, must appear
// left to right on screen, each with its own letters left to right. Each word is looked
// up after the one before it.
void expectReadInOrder(const QString& text, const QStringList& words, const QFont& font)
{
    // A single unwrapped line keeps every x position on one baseline, so left-to-right comparisons
    // between words are meaningful.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    // Starts far to the left so that the first word always passes the "follows" check.
    double previousEnd = -1e9;
    qsizetype from = 0;
    for (const QString& word : words) {
        // Searching from the end of the previous match keeps repeated or overlapping words in
        // order; for "How Eve ranks...", "How" is found at 0 and the next search starts at 3.
        const qsizetype at = text.indexOf(word, from);
        ASSERT_GE(at, 0) << word.toStdString();
        from = at + word.size();
        const std::optional<double> first = drawnAt(layout, at);
        const std::optional<double> last = drawnAt(layout, at + word.size() - 1);
        ASSERT_TRUE(first && last) << word.toStdString() << " is drawn";
        // One-character words such as "&" or "1" have the same first and last glyph, so only their
        // placement after the previous word is checked.
        if (word.size() > 1) {
            EXPECT_LT(*first, *last) << "\"" << word.toStdString() << "\" reads left to right";
        }
        // Compares this word's first glyph with the previous word's last glyph, so a name that
        // reorders the text around it puts a later word to the left and fails here.
        EXPECT_GT(*first, previousEnd) << "\"" << word.toStdString() << "\" follows the word before it";
        previousEnd = *last;
    }
}

// Holds the ICU locale at en_US for the whole of each test, so the captions and lists being
// checked are built with English rules.
class OtherPeoplesTextTest : public ::testing::Test {
    testing_support::ScopedIcuLocale english_{"en_US"};
};

TEST_F(OtherPeoplesTextTest, TheAppsWordsKeepTheirOrderOnScreen)
{
    // Layouts are measured with the same caption font that the screen uses for these strings.
    const QFont caption = screens::Theme::font(QStringLiteral("caption"));
    for (const HostileName& hostile : hostileNames()) {
        SCOPED_TRACE(hostile.label);
        const QString name = QString::fromStdString(hostile.name);
        HostileParticipant screen(hostile.name);
        // The hostile name is inserted into each of these strings; only the app's own words around
        // it are checked for order.
        expectReadInOrder(screen.model.rankingsCaption(), {"How", "ranks", "among", "all", "participants"}, caption);
        expectReadInOrder(screen.model.receivedChartVariant().value("subtitle").toString(),
                          {"How", "others", "react", "to", "'s", "messages"}, caption);
        expectReadInOrder(screen.model.sentChartVariant().value("subtitle").toString(), {"How", "reacts", "to", "others"},
                          caption);

        screens::LoadingViewModel loading;
        loading.startLoading(name);
        expectReadInOrder(loading.currentOperation(), {"Opening", "..."}, caption);
        // The last loading message lists the found names, so "Bob" and "Cy" must still read after
        // "Found" whatever the first name contains.
        loading.foundParticipants({name, "Bob", "Cy"});
        expectReadInOrder(loading.messages().back().text, {"Found", "Bob", "Cy"}, caption);

        data::iMessageChatWithCount chat{.chat = {.id = 1, .guid = "g", .style = 43},
                                         .participants = {{.id = 1, .phoneNumber = hostile.name + "@example.com"},
                                                          {.id = 2, .phoneNumber = "ana@example.com"},
                                                          {.id = 3, .phoneNumber = "ben@example.com"},
                                                          {.id = 4, .phoneNumber = "cy@example.com"}}};
        // An empty display name would fail the ASSERT_GE in expectReadInOrder at the first word
        // rather than pass silently.
        expectReadInOrder(QString::fromStdString(chat.displayName().value_or("")), {"ana", "ben", "&", "1", "more"},
                          caption);
    }
}

// The Text items of a scene that show some of `marker`.
std::vector<QQuickItem*> textsShowing(QQuickItem* root, const QString& marker)
{
    // Only visible Text items count, and any that contain the marker anywhere in their text match.
    return testing_support::itemsWhere(root, [&](QQuickItem* item) {
        return item->inherits("QQuickText") && item->isVisible() && item->property("text").toString().contains(marker);
    });
}
// Pixels that differ between the scene with the text shown and with it transparent, and
// lie outside the text's own item.
int pixelsDrawnOutside(QmlScene& scene, QQuickItem* text)
{
    // Comparing a grab with the text shown against one with it fully transparent isolates exactly
    // the pixels that this text draws; the opacity is restored so that later items are grabbed
    // with the scene unchanged.
    const QImage shown = scene.grab();
    text->setOpacity(0);
    scene.settle(50);
    const QImage hidden = scene.grab();
    text->setOpacity(1);
    scene.settle(50);
    // toAlignedRect rounds outward, so antialiased edges that still lie within the item's bounds
    // are not counted as drawn outside.
    const QRect box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toAlignedRect();
    int outside = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != hidden.pixel(x, y) && !box.contains(x, y))
                ++outside;
        }
    }
    return outside;
}

// Towers of several kinds of mark, drawn with the app's own fonts.
TEST_F(OtherPeoplesTextTest, ACombiningMarkTowerDrawsInsideItsItem)
{
    // Four marks, each run as its own case; the trace shows the code point in hex, for example
    // 0x0308 gives "U+308".
    for (const char16_t mark : {u'\u0300', u'\u0308', u'\u0489', u'\u0317'}) {
        SCOPED_TRACE("U+" + QString::number(mark, 16).toUpper().toStdString());
        const QString markText(QChar{mark});
        // The tower is one base letter followed by 10,000 copies of the mark.
        const std::string tower = "a" + repeated(markText.toStdString(), 10000);
        HostileParticipant screen(tower);
        QmlScene scene;
        ASSERT_TRUE(scene.load(QStringLiteral("ParticipantDetailView"),
                               {{QStringLiteral("viewModel"), QVariant::fromValue(&screen.model)},
                                {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                               QSize(1200, 1400)));
        scene.settle();
        const std::vector<QQuickItem*> texts = textsShowing(scene.root(), markText);
        // The mark must reach at least five Text items, or the per-item pixel check below would
        // pass vacuously.
        EXPECT_GE(texts.size(), 5u) << "the name, the chat line, the title and the captions";
        for (QQuickItem* text : texts)
            EXPECT_EQ(pixelsDrawnOutside(scene, text), 0) << text->property("text").toString().size() << " code units";
    }
}

// A name shown alone takes at most two lines and ends in "…"; a name inside a text of
// the app's own is cut to 100 characters, and the page stays about as tall as ever.
TEST_F(OtherPeoplesTextTest, LongNamesTakeTwoLinesAloneAndAreShortenedInsideTexts)
{
    // Returns 0.0 when the view fails to load; an ASSERT inside `check` returns only from that
    // callback, so the height is still read afterwards.
    const auto pageHeight = [](screens::ParticipantDetailViewModel& model, const std::function<void(QmlScene&)>& check) {
        QmlScene scene;
        if (!scene.load(QStringLiteral("ParticipantDetailView"),
                        {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                         {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                        QSize(1200, 900)))
            return 0.0;
        scene.settle();
        check(scene);
        return scene.root()->property("fullHeight").toReal();
    };
    // A short name gives the baseline page height against which the long names are compared.
    HostileParticipant usualScreen("ana");
    const double usual = pageHeight(usualScreen.model, [](QmlScene&) {});
    ASSERT_GT(usual, 0);

    const struct {
        const char* label;
        std::string name;
        QString shortened;
    } cases[] = {
        {"10,000 characters", std::string(10000, 'x'), QString(100, QLatin1Char('x')) + QStringLiteral("…")},
        {"10,000 characters in words", repeated("Long name ", 1000),
         QString::fromStdString(repeated("Long name ", 10)) + QStringLiteral("…")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HostileParticipant screen(c.name);
        // The shortened name is wrapped in first-strong isolate and pop directional isolate, so it
        // cannot reorder the sentence around it.
        const QString inserted = QChar(0x2068) + c.shortened + QChar(0x2069);
        EXPECT_EQ(screen.model.overview().chatLine, QStringLiteral("in ") + inserted);
        EXPECT_EQ(screen.model.rankingsCaption(), QStringLiteral("How %1 ranks among all participants").arg(inserted));
        EXPECT_EQ(screen.model.sentChartVariant().value("subtitle").toString(),
                  QStringLiteral("How %1 reacts to others").arg(inserted));

        const double height = pageHeight(screen.model, [](QmlScene& scene) {
            auto* alone = scene.root()->findChild<QQuickItem*>(QStringLiteral("participantName"));
            ASSERT_NE(alone, nullptr);
            EXPECT_EQ(alone->property("lineCount").toInt(), 2);
            EXPECT_TRUE(alone->property("truncated").toBool()) << "ends in an ellipsis";
        });
        // A two-line, truncated name should add only a little height, so the page must stay within
        // 300 of the baseline.
        EXPECT_LT(height, usual + 300) << "the page grows by a few lines at most";

        QmlScene list;
        // ChatRow is loaded on its own with the full, uncut name as its title, so truncation there
        // comes from the row's own text item.
        ASSERT_TRUE(list.load(QStringLiteral("ChatRow"),
                              {{QStringLiteral("chat"), QVariant()},
                               {QStringLiteral("chatId"), 1},
                               {QStringLiteral("title"), QString::fromStdString(c.name)},
                               {QStringLiteral("sinceText"), QStringLiteral("Since Jan 1, 2024")},
                               {QStringLiteral("messageCountText"), QStringLiteral("12")}},
                              QSize(900, 120)));
        list.settle(100);
        // The first 20 characters find the title whatever the item cuts off, and exactly one item
        // may match.
        const std::vector<QQuickItem*> title =
            textsShowing(list.root(), QString::fromStdString(c.name.substr(0, 20)));
        ASSERT_EQ(title.size(), 1u);
        EXPECT_LE(title.front()->property("lineCount").toInt(), 2);
        EXPECT_TRUE(title.front()->property("truncated").toBool()) << "ends in an ellipsis";
    }
}

} // namespace
