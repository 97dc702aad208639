/*
 * Backs one participant's detail screen with values computed on each read from the five inputs it
 * has held by value since construction. Each typed getter passes the participant and its chat's
 * data to a builder (ParticipantOverview, rankingRows, ReactionChart, ParticipantPerfectScores),
 * and each variant getter turns that result into a map or list for QML. Nothing is cached, so
 * every property read rebuilds its section; the results stay the same because the inputs never
 * change.
 */
#include "screens/ParticipantDetailViewModel.h"

#include "screens/ScreenText.h"
#include "screens/SymbolTable.h"

#include <utility>

namespace screens {
namespace {

// Adds the section's texts to the chart's own map; QVariantMap::insert replaces any key of the
// same name that toVariant already set.
QVariantMap chartSection(const ReactionChart& chart, const QString& title, const QString& subtitle,
                         const QString& emptyText, const QString& tint)
{
    QVariantMap section = chart.toVariant();
    section.insert(QStringLiteral("title"), title);
    section.insert(QStringLiteral("subtitle"), subtitle);
    section.insert(QStringLiteral("emptyText"), emptyText);
    section.insert(QStringLiteral("tint"), tint);
    return section;
}

} // namespace

// Every input is taken by value and moved into its member, so callers can move their vectors in
// without copying them.
ParticipantDetailViewModel::ParticipantDetailViewModel(data::TapbackStats participant, QString chatName,
    int totalParticipants, std::vector<data::PerfectScoreMessage> perfectScoreMessages,
    std::vector<data::TapbackStats> allParticipants, QObject* parent)
    : QObject(parent)
    , participant_(std::move(participant))
    , chatName_(std::move(chatName))
    , totalParticipants_(totalParticipants)
    , perfectScoreMessages_(std::move(perfectScoreMessages))
    , allParticipants_(std::move(allParticipants))
{
}

QString ParticipantDetailViewModel::navigationTitle() const
{
    // The shown form of the name is reused by the captions below, so title and captions name the
    // participant alike.
    return shownName(participant_.displayName());
}

ParticipantOverview ParticipantDetailViewModel::overview() const
{
    return ParticipantOverview::of(participant_, chatName_, allParticipants_);
}

QString ParticipantDetailViewModel::rankingsCaption() const
{
    // Built from navigationTitle, so the caption names the participant exactly as the title does.
    return QStringLiteral("How %1 ranks among all participants").arg(insertedText(navigationTitle()));
}

std::vector<RankingRow> ParticipantDetailViewModel::rankingRows() const
{
    // totalParticipants_ only fills the total in each row's caption; the ranks themselves come
    // from allParticipants_.
    return screens::rankingRows(participant_, allParticipants_, totalParticipants_);
}

ReactionChart ParticipantDetailViewModel::receivedChart() const
{
    return ReactionChart::of(participant_.receivedBreakdown);
}

ReactionChart ParticipantDetailViewModel::sentChart() const
{
    return ReactionChart::of(participant_.sentBreakdown);
}

ParticipantPerfectScores ParticipantDetailViewModel::perfectScores() const
{
    // Only the chat's perfect-score messages whose sender handle id equals the participant's
    // handle id are counted.
    return ParticipantPerfectScores::of(participant_.participantHandle.id, perfectScoreMessages_);
}

QVariantMap ParticipantDetailViewModel::receivedChartVariant() const
{
    // Received reactions are tinted orange, the same color as the Reactions Received card of the
    // overview.
    return chartSection(receivedChart(), QStringLiteral("Reactions Received"),
                        QStringLiteral("How others react to %1's messages").arg(insertedText(navigationTitle())),
                        QStringLiteral("No reactions received"), QStringLiteral("orange"));
}

QVariantMap ParticipantDetailViewModel::sentChartVariant() const
{
    // Sent reactions are tinted green, the same color as the Reactions Sent card of the overview.
    return chartSection(sentChart(), QStringLiteral("Reactions Sent"),
                        QStringLiteral("How %1 reacts to others").arg(insertedText(navigationTitle())),
                        QStringLiteral("No reactions sent"), QStringLiteral("green"));
}

QVariantMap ParticipantDetailViewModel::labels() const
{
    // Texts that do not depend on the participant; the media glyph is looked up by the same symbol
    // name the chat's perfect scores section uses.
    return {
        {QStringLiteral("averageLabel"), QStringLiteral("Average Reactions Per Message")},
        {QStringLiteral("rankingsTitle"), QStringLiteral("Rankings")},
        {QStringLiteral("messagesTitle"), QStringLiteral("Messages Sent")},
        {QStringLiteral("messagesCaption"), QStringLiteral("Total messages sent in this group chat")},
        {QStringLiteral("totalMessages"), QStringLiteral("Total Messages")},
        {QStringLiteral("ofAllMessages"), QStringLiteral("of all messages")},
        {QStringLiteral("perfectScoresTitle"), QStringLiteral("Perfect Score Messages")},
        {QStringLiteral("perfectScoreGlyph"), QStringLiteral("⭐")},
        {QStringLiteral("mediaGlyph"), symbolGlyph(QStringLiteral("photo.fill")).text},
        {QStringLiteral("mediaText"), QStringLiteral("Image or media")},
    };
}

} // namespace screens
