/*
 * Works out the summary card at the top of the group chat screen and turns it into the map QML
 * reads. buildSummaryCard fills in the title, the total and the pills from the chat and its
 * participant counts, and derives the day span and the daily rate from the chat's first and last
 * message dates. When statistics are present, it also adds activity and award cards. Every card
 * goes through addCard, which keeps a card only when its participant's handle resolves to an index
 * in statistics.tapbackStats, so every card links to a participant. The CardStyle constants fix
 * each card's emoji, title, count suffix and tints.
 */
#include "screens/SummaryCard.h"
#include "screens/ScreenText.h"

#include "data/CalendarDates.h"
#include "platform/UnicodeText.h"
#include "screens/FormatNumber.h"
#include "screens/ParticipantLink.h"
#include "screens/SymbolTable.h"

#include <unicode/locid.h>

#include <QVariantList>

#include <algorithm>

namespace screens {
namespace {

// Upper-cases a fixed title using the current default ICU locale, so the locale's casing rules
// apply.
QString uppercased(const char* text)
{
    return QString::fromStdString(platform::uppercased(text, icu::Locale::getDefault().getName()));
}

// Converts without the shown-text cut; here it is used only for the chat's own date range text.
QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The fixed look of one kind of participant card: its emoji, its title before upper-casing, the
// suffix placed after the formatted count, and its three tints.
struct CardStyle {
    const char* emoji;
    const char* title;
    const char* countSuffix;
    Tint gradientStart;
    Tint gradientEnd;
    Tint stroke;
};

// The two activity cards count messages; the four award cards below count reactions.
const CardStyle kMostActive{"🏆", "Most Active", " messages", {"yellow", 0.15}, {"orange", 0.15}, {"orange", 0.3}};
const CardStyle kQuietest{"🤫", "Quietest", " messages", {"blue", 0.12}, {"purple", 0.12}, {"purple", 0.25}};
const CardStyle kFunniest{"😂", "Funniest", " reactions", {"yellow", 0.15}, {"red", 0.15}, {"red", 0.3}};
const CardStyle kMostLoved{"❤️", "Most Loved", " reactions", {"pink", 0.15}, {"red", 0.15}, {"pink", 0.3}};
const CardStyle kMostLiked{"👍", "Most Liked", " reactions", {"blue", 0.15}, {"cyan", 0.15}, {"blue", 0.3}};
const CardStyle kMostEmphasized{"‼️", "Most Emphasized", " reactions", {"orange", 0.15}, {"red", 0.15}, {"orange", 0.3}};

// A card for the participant behind a handle, or nothing when the statistics have no
// entry for it: there is no card without a link.
void addCard(std::vector<SummaryCard::ParticipantCard>& cards, const CardStyle& style,
             const data::GroupChatStatistics& statistics, const data::iMessageHandle& handle, std::int64_t count)
{
    // The handle's id is matched against the tapback statistics; a participant without an entry
    // gets no card, so a row can come up short.
    const int index = participantLinkIndex(statistics.tapbackStats, handle.id);
    if (index < 0)
        return;
    cards.push_back({.emoji = QString::fromUtf8(style.emoji),
                     .title = uppercased(style.title),
                     .name = shownName(handle.displayName()),
                     .countText = formatNumber(count) + QString::fromUtf8(style.countSuffix),
                     .gradientStart = style.gradientStart,
                     .gradientEnd = style.gradientEnd,
                     .stroke = style.stroke,
                     .participantIndex = index});
}

void addAward(std::vector<SummaryCard::ParticipantCard>& row, const CardStyle& style,
              const data::GroupChatStatistics& statistics, const std::optional<data::GroupChatStatistics::Award>& award)
{
    // An absent award adds nothing, which can leave its row with one card or none.
    if (award)
        addCard(row, style, statistics, award->handle, award->count);
}

QVariantList toVariant(const std::vector<SummaryCard::ParticipantCard>& cards)
{
    QVariantList list;
    for (const auto& card : cards) {
        list.append(QVariantMap{{QStringLiteral("emoji"), card.emoji},
                                {QStringLiteral("title"), card.title},
                                {QStringLiteral("name"), card.name},
                                {QStringLiteral("countText"), card.countText},
                                {QStringLiteral("gradientStart"), card.gradientStart.toColor()},
                                {QStringLiteral("gradientEnd"), card.gradientEnd.toColor()},
                                {QStringLiteral("stroke"), card.stroke.toColor()},
                                {QStringLiteral("participantIndex"), card.participantIndex}});
    }
    return list;
}

} // namespace

std::optional<std::int64_t> chatDaySpan(const data::iMessageChatWithCount& chat)
{
    // Both dates are needed; a chat missing either one shows no day pill and no daily rate.
    if (!chat.oldestMessageDate || !chat.newestMessageDate)
        return std::nullopt;
    return data::wholeDaysBetween(*chat.oldestMessageDate, *chat.newestMessageDate);
}

SummaryCard buildSummaryCard(const data::iMessageChatWithCount& chat,
                             const std::vector<data::ParticipantMessageCount>& participantCounts,
                             const std::optional<data::GroupChatStatistics>& statistics)
{
    SummaryCard card;
    // A chat without a display name is titled "Group Chat"; either way, the title is cut like any
    // other shown name.
    card.title = shownName(chat.displayName().value_or("Group Chat"));
    card.totalMessages = formatNumber(chat.messageCount);
    card.totalMessagesLabel = QStringLiteral("Total Messages");

    // The participant pill counts the entries of participantCounts and appears even without
    // statistics; the reaction pill needs statistics.
    card.pills.push_back({formatNumber(static_cast<std::int64_t>(participantCounts.size())),
                          QStringLiteral("Participants"), QStringLiteral("green")});
    if (statistics)
        card.pills.push_back({formatNumber(statistics->totalTapbacks), QStringLiteral("Reactions"), QStringLiteral("orange")});
    if (const auto span = chatDaySpan(chat)) {
        // A span below one day counts as one, so the rate never divides by zero. A chat whose
        // messages all fall on one day has span 0 and shows "1 Day" with its whole count as the
        // daily rate. 125 messages over a span of 10 show 10 "Days Active" and 12.5 messages per
        // day.
        const std::int64_t daysShown = std::max<std::int64_t>(*span, 1);
        card.pills.push_back({formatNumber(daysShown), daysShown == 1 ? QStringLiteral("Day") : QStringLiteral("Days Active"),
                              QStringLiteral("indigo")});
        const double rate = static_cast<double>(chat.messageCount) / static_cast<double>(daysShown);
        card.dailyRate = formatFixed(rate, 1) + QStringLiteral(" messages per day");
    }
    card.dailyRateGlyph = symbolGlyph(QStringLiteral("chart.line.uptrend.xyaxis")).text;
    card.dailyRateGlyphColor = QStringLiteral("blue");
    card.activePeriodLabel = uppercased("Active Period");
    card.activePeriod = text(chat.dateRangeText());

    // Without statistics the card stops here: there is no activity row, and awardRows stays empty
    // rather than holding two empty rows.
    if (!statistics)
        return card;
    if (const auto& activity = statistics->activityMetrics) {
        // The activity row is shown whenever activity metrics exist, even if addCard drops both of
        // its cards.
        card.showsActivityCards = true;
        addCard(card.activityCards, kMostActive, *statistics, activity->mostActiveParticipant.handle,
                activity->mostActiveParticipant.messageCount);
        addCard(card.activityCards, kQuietest, *statistics, activity->quietestParticipant.handle,
                activity->quietestParticipant.messageCount);
    }
    // Both rows exist before any award is tried, so the view always gets two rows when statistics
    // exist: funniest and most loved first, then most liked and most emphasized.
    card.awardRows.resize(2);
    addAward(card.awardRows[0], kFunniest, *statistics, statistics->funniestParticipant());
    addAward(card.awardRows[0], kMostLoved, *statistics, statistics->mostLovedParticipant());
    addAward(card.awardRows[1], kMostLiked, *statistics, statistics->mostLikedParticipant());
    addAward(card.awardRows[1], kMostEmphasized, *statistics, statistics->mostEmphasizedParticipant());
    return card;
}

QVariantMap toVariant(const SummaryCard& card)
{
    QVariantList pills;
    for (const auto& pill : card.pills) {
        pills.append(QVariantMap{{QStringLiteral("value"), pill.value},
                                 {QStringLiteral("label"), pill.label},
                                 {QStringLiteral("color"), Tint{pill.color}.toColor()},
                                 {QStringLiteral("fill"), Tint{pill.color, 0.12}.toColor()},
                                 {QStringLiteral("stroke"), Tint{pill.color, 0.25}.toColor()}});
    }
    QVariantList awardRows;
    for (const auto& row : card.awardRows)
        awardRows.append(QVariant(toVariant(row)));
    // The map holds no optional, so the daily rate goes out as a flag plus an empty string when it
    // is absent; the award rows go out as nested lists of cards.
    return {{QStringLiteral("title"), card.title},
            {QStringLiteral("totalMessages"), card.totalMessages},
            {QStringLiteral("totalMessagesLabel"), card.totalMessagesLabel},
            {QStringLiteral("pills"), pills},
            {QStringLiteral("showsDailyRate"), card.dailyRate.has_value()},
            {QStringLiteral("dailyRate"), card.dailyRate.value_or(QString())},
            {QStringLiteral("dailyRateGlyph"), card.dailyRateGlyph},
            {QStringLiteral("dailyRateGlyphColor"), Tint{card.dailyRateGlyphColor}.toColor()},
            {QStringLiteral("activePeriodLabel"), card.activePeriodLabel},
            {QStringLiteral("activePeriod"), card.activePeriod},
            {QStringLiteral("showsActivityCards"), card.showsActivityCards},
            {QStringLiteral("activityCards"), toVariant(card.activityCards)},
            {QStringLiteral("awardRows"), awardRows}};
}

} // namespace screens
