/*
 * Tests cover three things: the loading screen's view model, its locale-aware number formatting,
 * and the icon rules of a single log message. A fixture builds the model over a scripted random
 * index source and a manual clock. This lets each test choose which phrasing a step draws and what
 * timestamp a message gets. Each step call is checked for its operation text, the progress reset
 * to zero, the message it appends and the size of the table its draw ranged over. Other tests
 * check the order in which a step's change signals fire, the five-message cap and reset.
 */
#include "QtPrinters.h"
#include "ScriptedRandomIndexSource.h"
#include "platform/Clock.h"
#include "screens/FormatNumber.h"
#include "screens/LoadingMessage.h"
#include "screens/LoadingViewModel.h"

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using screens::LoadingMessage;
using screens::LoadingViewModel;
using testing_support::ScriptedRandomIndexSource;

namespace {

// Fixture shared by the model tests. Members are initialised in declaration order, so random and
// clock exist before model is built from them.
struct LoadingModelFixture : ::testing::Test {
    std::shared_ptr<ScriptedRandomIndexSource> random = std::make_shared<ScriptedRandomIndexSource>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    LoadingViewModel model{random, clock};

    // Collects only the text of each message, in the order messages() returns them, so a log can
    // be compared with a plain list.
    QStringList texts() const
    {
        QStringList result;
        for (const LoadingMessage& message : model.messages())
            result << message.text;
        return result;
    }
};

// Seven messages are added one second apart. Only the last five survive, so the oldest kept is "3"
// and the newest is "7".
TEST_F(LoadingModelFixture, KeepsTheLastFiveMessagesOldestFirst)
{
    for (int i = 1; i <= 7; ++i) {
        clock->advance(std::chrono::seconds(1));
        model.addMessage(QString::number(i), QStringLiteral("💬"));
    }
    EXPECT_EQ(texts(), (QStringList{"3", "4", "5", "6", "7"}));
    EXPECT_EQ(model.messageList()->rowCount(), 5);
    // The newest message is stamped with the manual clock's time when it was added. After the
    // seventh advance no further time passes, so that equals now().
    EXPECT_EQ(model.messages().back().timestamp, clock->now());
    EXPECT_NE(model.messages().front().id, model.messages().back().id);
}

TEST_F(LoadingModelFixture, ResetEmptiesTheLogAndHidesTheOperation)
{
    // loadingComplete adds a message and sets an operation, and setProgress leaves a non-zero
    // value, so each check below sees reset clear something real.
    model.loadingComplete(3);
    model.setProgress(0.5);
    model.reset();
    EXPECT_TRUE(model.messages().empty());
    EXPECT_FALSE(model.hasMessages());
    EXPECT_EQ(model.currentOperation(), QString());
    EXPECT_FALSE(model.hasCurrentOperation());
    EXPECT_EQ(model.progress(), 0.0);
}

TEST_F(LoadingModelFixture, AStepSetsTheOperationThenProgressThenAddsItsMessage)
{
    // Starting at 0.7 makes the step's drop to 0 an actual change, so progressChanged must fire.
    model.setProgress(0.7);
    std::vector<std::string> order;
    QObject::connect(&model, &LoadingViewModel::currentOperationChanged, [&] { order.push_back("operation"); });
    QObject::connect(&model, &LoadingViewModel::progressChanged, [&] {
        // std::to_string prints six decimals, for example "0.000000", and substr(0, 3) keeps
        // "0.0". This records the value progress holds when the signal fires.
        order.push_back("progress=" + std::to_string(model.progress()).substr(0, 3));
    });
    QObject::connect(&model, &LoadingViewModel::messagesChanged, [&] { order.push_back("messages"); });
    model.startLoading(QStringLiteral("Book Club"));
    // A step sets the operation first, then the progress, and only then appends its message.
    EXPECT_EQ(order, (std::vector<std::string>{"operation", "progress=0.0", "messages"}));
}

// One step method under test. choices is the table size the model must draw from, zero for steps
// with a fixed text. texts holds the expected text for each scripted index.
struct StepCase {
    const char* name;
    std::function<void(LoadingViewModel&)> call;
    std::size_t choices;
    const char* operation;
    std::vector<const char*> texts; // one per scripted index (or one fixed text)
    const char* icon;
};

const std::vector<StepCase>& stepCases()
{
    static const std::vector<StepCase> cases = {
        {"chatsDiscovered", [](LoadingViewModel& m) { m.chatsDiscovered(1234); }, 5, "Discovering your chats...",
         {"Discovered 1,234 group chats", "Located 1,234 group conversations", "Found 1,234 active group chats",
          "Identified 1,234 group chats", "Spotted 1,234 group conversations"},
         "💬"},
        // Names sit between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE.
        {"loadingChat", [](LoadingViewModel& m) { m.loadingChat(QStringLiteral("Family 🏡")); }, 8,
         "Loading \u2068Family 🏡\u2069...",
         {"Crunching numbers for \u2068Family 🏡\u2069", "Analyzing stats for \u2068Family 🏡\u2069",
          "Processing messages in \u2068Family 🏡\u2069", "Diving into \u2068Family 🏡\u2069",
          "Exploring \u2068Family 🏡\u2069", "Computing data for \u2068Family 🏡\u2069",
          "Gathering insights from \u2068Family 🏡\u2069", "Calculating stats for \u2068Family 🏡\u2069"},
         "💬"},
        {"loadingComplete", [](LoadingViewModel& m) { m.loadingComplete(20); }, 0, "Loading complete!",
         {"Loaded 20 group chats"}, "✅"},
        {"startLoading", [](LoadingViewModel& m) { m.startLoading(QStringLiteral("Book Club")); }, 0,
         "Opening \u2068Book Club\u2069...", {"Connecting to database"}, "🔗"},
        {"startLoading without a name", [](LoadingViewModel& m) { m.startLoading(std::nullopt); }, 0,
         "Opening this chat...", {"Connecting to database"}, "🔗"},
        {"analyzingHistory", [](LoadingViewModel& m) { m.analyzingHistory(); }, 5, "Analyzing chat history...",
         {"Analyzing chat history", "Processing message timeline", "Crunching chat data", "Computing activity stats",
          "Exploring chat patterns"},
         "📅"},
        {"countingReactions", [](LoadingViewModel& m) { m.countingReactions(); }, 5, "Counting reactions...",
         {"Tallying up all the reactions", "Computing reaction statistics", "Analyzing reaction patterns",
          "Counting hearts and thumbs up", "Processing all the reactions"},
         "👍"},
        {"foundPerfectScores", [](LoadingViewModel& m) { m.foundPerfectScores(7); }, 5, "Finding perfect scores...",
         {"Discovered 7 viral messages", "Found 7 crowd favorites", "Identified 7 perfect scores",
          "Located 7 universally loved messages", "Spotted 7 hit messages"},
         "⭐"},
    };
    return cases;
}

// For each step, index i is scripted before the call, so the i-th entry of texts must appear.
// Steps with zero choices run once with nothing scripted.
TEST_F(LoadingModelFixture, EveryStepTextForEveryRandomDraw)
{
    for (const StepCase& step : stepCases()) {
        for (std::size_t i = 0; i < step.texts.size(); ++i) {
            SCOPED_TRACE(std::string(step.name) + " draw " + std::to_string(i));
            if (step.choices > 0)
                random->push(i);
            // Progress is raised before every call, so the 0.0 check proves that the step itself
            // reset it.
            model.setProgress(0.5);
            step.call(model);
            EXPECT_EQ(model.currentOperation(), QString::fromUtf8(step.operation));
            EXPECT_EQ(model.progress(), 0.0);
            EXPECT_EQ(model.messages().back().text, QString::fromUtf8(step.texts[i]));
            EXPECT_EQ(model.messages().back().icon, QString::fromUtf8(step.icon));
            if (step.choices > 0) {
                // lastCount is the range of the most recent draw. Matching choices means every
                // phrasing in the table can come up.
                EXPECT_EQ(random->lastCount, step.choices) << "drawn uniformly over the whole table";
            }
        }
    }
}

// Index 4 of chatsDiscovered's table gives "Spotted 2 group conversations". The part before the
// digit is "Spotted ", which is eight ASCII characters and so eight UTF-8 bytes.
TEST_F(LoadingModelFixture, TheSharedLeadingLabelIsEightBytes)
{
    random->push(4);
    model.chatsDiscovered(2);
    const QString text = model.messages().back().text;
    EXPECT_EQ(text.left(text.indexOf(QLatin1Char('2'))).toUtf8().size(), 8);
}

// Up to three names are listed, each wrapped in isolates and joined by comma and space. Four or
// more collapse to a count, and an empty list leaves just "Found ".
TEST_F(LoadingModelFixture, FoundParticipantsNamesUpToThreeElseCountsThem)
{
    const struct {
        QStringList names;
        const char* text;
    } cases[] = {
        {{}, "Found "},
        {{"Ann"}, "Found \u2068Ann\u2069"},
        {{"Ann", "Bob", "Cy"}, "Found \u2068Ann\u2069, \u2068Bob\u2069, \u2068Cy\u2069"},
        {{"Ann", "Bob", "Cy", "Di"}, "Found 4 participants"},
    };
    for (const auto& c : cases) {
        model.foundParticipants(c.names);
        EXPECT_EQ(model.currentOperation(), QStringLiteral("Finding participants..."));
        EXPECT_EQ(model.messages().back().text, QString::fromUtf8(c.text));
        EXPECT_EQ(model.messages().back().icon, QStringLiteral("👥"));
    }
}

// An empty name is inserted as it is, so the surrounding spacing stays: "Loading ..." and, at
// index 4, "Exploring ".
TEST_F(LoadingModelFixture, LoadingAChatWithoutANameKeepsTheSpacing)
{
    random->push(4);
    model.loadingChat(QString());
    EXPECT_EQ(model.currentOperation(), QStringLiteral("Loading ..."));
    EXPECT_EQ(model.messages().back().text, QStringLiteral("Exploring "));
}

// Each case names its ICU locale explicitly. The INT64_MAX case checks that the full 64-bit range
// is grouped without loss.
TEST(FormatNumberTest, GroupsDigitsTheWayTheLocaleDoes)
{
    const struct {
        std::int64_t value;
        const char* locale;
        const char* text;
    } cases[] = {
        {1234567, "en_US", "1,234,567"},  {1234567, "de_DE", "1.234.567"}, {-1234567, "en_US", "-1,234,567"},
        {-98765, "de_DE", "-98.765"},    {0, "en_US", "0"},               {999, "de_DE", "999"},
        {INT64_MAX, "en_US", "9,223,372,036,854,775,807"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screens::formatNumber(c.value, c.locale), QString::fromUtf8(c.text)) << c.value << " " << c.locale;
}

TEST(FormatNumberTest, UsesTheCurrentLocaleByDefault)
{
    // With no locale argument the result matches ICU's default locale, whatever that is on the
    // test machine.
    EXPECT_EQ(screens::formatNumber(1234567), screens::formatNumber(1234567, icu::Locale::getDefault().getName()));
}

// "#" and "7" count as emoji but empty and plain text do not. Non-emoji icons are read as symbol
// names whose tint follows the name, and blue is the colour whenever no case-specific tint
// applies.
TEST(LoadingMessageTest, EmojiIconsAndSymbolTints)
{
    const struct {
        const char* icon;
        bool isEmoji;
        const char* color;
    } cases[] = {
        {"💬", true, "blue"},
        {"", false, "blue"},
        {"#", true, "blue"},
        {"7", true, "blue"},
        {"abc", false, "blue"},
        {"clock.badge.checkmark", false, "green"},
        {"person.crop.circle", false, "purple"},
        {"star.fill", false, "yellow"},
        {"chart.bar", false, "orange"},
        {"hand.thumbsup.fill", false, "orange"},
        {"clock.fill", false, "indigo"},
        {"calendar", false, "indigo"},
        {"gear", false, "blue"},
        {"🙂.x", false, "blue"},
    };
    for (const auto& c : cases) {
        // Only the icon matters here; id, text and timestamp are left empty.
        LoadingMessage message{QUuid(), QString(), QString::fromUtf8(c.icon), {}};
        EXPECT_EQ(message.isEmoji(), c.isEmoji) << c.icon;
        EXPECT_EQ(message.iconColor(), QString::fromUtf8(c.color)) << c.icon;
    }
}

} // namespace
