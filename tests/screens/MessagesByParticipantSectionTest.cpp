/*
 * Tests check how message counts per participant become display rows, and how the QML section
 * draws a name. Counts are sorted by sortByMessageCountDescending and passed, with optional
 * reaction statistics, to messagesByParticipantRows. Each resulting row is reduced to a comparable
 * Row: handle id, name, grouped count text, bar ratio and link flag. A second test feeds one row
 * through toVariantList into the section and measures the drawn name.
 */
#include "QmlScene.h"
#include "ScopedIcuLocale.h"
#include "screens/GroupChatOrderings.h"
#include "screens/MessagesByParticipantSection.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using data::ParticipantMessageCount;
using screens::ParticipantMessageRow;

namespace {

// Builds a count whose participant id and handle id are the same and whose handle carries the
// address.
ParticipantMessageCount count(std::int64_t handleId, const std::string& address, std::int64_t messages)
{
    return {.id = handleId, .handle = {.id = handleId, .phoneNumber = address}, .messageCount = messages};
}

// Only participant ids are filled in. The cases below expect a row to be a link when its handle
// appears among these tapback statistics.
data::GroupChatStatistics statisticsFor(const std::vector<std::int64_t>& handleIds)
{
    data::GroupChatStatistics statistics;
    for (const std::int64_t id : handleIds)
        statistics.tapbackStats.push_back({.participantId = id, .participantHandle = {.id = id}});
    return statistics;
}

struct Row {
    std::int64_t handleId;
    std::string name;
    std::string countText;
    double ratio;
    bool isLink;
    bool operator==(const Row&) const = default;
};

// Lets gtest print Rows readably when two vectors differ.
std::ostream& operator<<(std::ostream& os, const Row& row)
{
    return os << "{" << row.handleId << " " << row.name << " " << row.countText << " " << row.ratio << " "
              << (row.isLink ? "link" : "plain") << "}";
}

TEST(MessagesByParticipantSectionTest, RowsInCountOrderWithBarsAndLinks)
{
    // Fixes ICU's locale so counts are grouped with commas.
    testing_support::ScopedIcuLocale english("en_US");
    const auto me = ParticipantMessageCount{.id = -1, .handle = data::iMessageHandle::me(), .messageCount = 2};
    struct Case {
        std::string name;
        std::vector<ParticipantMessageCount> queryOrder;
        std::optional<data::GroupChatStatistics> statistics;
        std::vector<Row> expected;
    };
    // The ratio is a count over the largest count: 4 of 8 gives 0.5 and 2 of 8 gives 0.25. Names
    // are taken from the address before "@". The user's row is "Me" and sorts among the others by
    // its count.
    const std::vector<Case> cases = {
        {"no counts", {}, statisticsFor({1}), {}},
        {"halves and quarters, the user by its count",
         {count(1, "a@x.org", 8), count(2, "b@x.org", 4), me},
         statisticsFor({1, 2, -1}),
         {{1, "a", "8", 1.0, true}, {2, "b", "4", 0.5, true}, {-1, "Me", "2", 0.25, true}}},
        {"the user ahead of others when it wrote more",
         {count(1, "a@x.org", 1), {.id = -1, .handle = data::iMessageHandle::me(), .messageCount = 4}},
         statisticsFor({1, -1}),
         {{-1, "Me", "4", 1.0, true}, {1, "a", "1", 0.25, true}}},
        {"ties keep query order",
         {count(3, "c@x.org", 5), count(1, "a@x.org", 7), count(2, "b@x.org", 5)},
         statisticsFor({1, 2, 3}),
         {{1, "a", "7", 1.0, true}, {3, "c", "5", 5.0 / 7.0, true}, {2, "b", "5", 5.0 / 7.0, true}}},
        {"grouping of large counts",
         {count(1, "a@x.org", 1234567), count(2, "b@x.org", 1234)},
         statisticsFor({1, 2}),
         {{1, "a", "1,234,567", 1.0, true}, {2, "b", "1,234", 1234.0 / 1234567.0, true}}},
        {"no statistics: every row plain",
         {count(1, "a@x.org", 2), count(2, "b@x.org", 1)},
         std::nullopt,
         {{1, "a", "2", 1.0, false}, {2, "b", "1", 0.5, false}}},
        {"only those with reaction statistics are links",
         {count(1, "a@x.org", 3), count(5, "gone@x.org", 2), me},
         statisticsFor({1, 2}),
         {{1, "a", "3", 1.0, true}, {5, "gone", "2", 2.0 / 3.0, false}, {-1, "Me", "2", 2.0 / 3.0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ParticipantMessageCount> counts = c.queryOrder;
        screens::sortByMessageCountDescending(counts);
        std::vector<Row> rows;
        for (const ParticipantMessageRow& row : screens::messagesByParticipantRows(counts, c.statistics))
            rows.push_back({row.handleId, row.name, row.countText.toStdString(), row.ratio, row.isLink});
        EXPECT_EQ(rows, c.expected);
    }
}

TEST(MessagesByParticipantSectionTest, ANameHoldingMarkupIsShownLiterally)
{
    // Clears warnings left by earlier tests so the last check sees only this scene's.
    testing_support::takeQtWarnings();
    const std::vector<ParticipantMessageRow> rows = {
        {.id = 7, .handleId = 9, .name = "<b>Ann</b>", .countText = "12", .ratio = 0.5, .isLink = true}};
    testing_support::QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("MessagesByParticipantSection"),
                           {{QStringLiteral("rows"), screens::toVariantList(rows)},
                            {QStringLiteral("title"), QStringLiteral("Messages by Participant")},
                            {QStringLiteral("caption"), QStringLiteral("caption")}},
                           QSize(900, 400)));
    scene.settle(100);

    const QQuickItem* name = scene.findText(QStringLiteral("<b>Ann</b>"));
    ASSERT_NE(name, nullptr);
    // Plain text format keeps the tags from being parsed as markup.
    EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
    // Drawn tags and all, not as a bold "Ann".
    const QFontMetricsF metrics(name->property("font").value<QFont>());
    // The drawn width must be within a pixel of the full tagged string's advance, which a bold
    // "Ann" alone would fall short of.
    EXPECT_NEAR(name->property("contentWidth").toReal(), metrics.horizontalAdvance(QStringLiteral("<b>Ann</b>")), 1.0);
    EXPECT_EQ(testing_support::takeQtWarnings(), QStringList());
}

} // namespace
