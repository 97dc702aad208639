#pragma once

#include "data/StatisticsRecords.h"
#include "screens/ParticipantOverview.h"
#include "screens/ParticipantPerfectScores.h"
#include "screens/ParticipantRankings.h"
#include "screens/ReactionChart.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace screens {

// The screen of one participant of one group chat, built from what the chat's screen
// already holds. It queries nothing: every value it shows derives from the five inputs,
// which never change, so every property is constant.
class ParticipantDetailViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString navigationTitle READ navigationTitle CONSTANT)
    // Header card and the share of messages: name, chatLine, statCards, showsAverage,
    // averageText, messagesSentText, shareText.
    Q_PROPERTY(QVariantMap overview READ overviewVariant CONSTANT)
    Q_PROPERTY(QString rankingsCaption READ rankingsCaption CONSTANT)
    // icon, title, color, caption, medal
    Q_PROPERTY(QVariantList rankingRows READ rankingRowsVariant CONSTANT)
    // title, subtitle, emptyText, tint, isEmpty, bars (emoji, name, annotation, color,
    // length), ticks (label, position), frameHeight
    Q_PROPERTY(QVariantMap receivedChart READ receivedChartVariant CONSTANT)
    Q_PROPERTY(QVariantMap sentChart READ sentChartVariant CONSTANT)
    // isEmpty, caption, cards (hasText, text, reactionsCaption, date)
    Q_PROPERTY(QVariantMap perfectScores READ perfectScoresVariant CONSTANT)
    // Fixed texts and glyphs of the screen, by name.
    Q_PROPERTY(QVariantMap labels READ labels CONSTANT)

public:
    ParticipantDetailViewModel(data::TapbackStats participant, QString chatName, int totalParticipants,
        std::vector<data::PerfectScoreMessage> perfectScoreMessages,
        std::vector<data::TapbackStats> allParticipants, QObject* parent = nullptr);

    QString navigationTitle() const;
    ParticipantOverview overview() const;
    QString rankingsCaption() const;
    std::vector<RankingRow> rankingRows() const;
    ReactionChart receivedChart() const;
    ReactionChart sentChart() const;
    ParticipantPerfectScores perfectScores() const;

    QVariantMap overviewVariant() const { return overview().toVariant(); }
    QVariantList rankingRowsVariant() const { return toVariant(rankingRows()); }
    QVariantMap receivedChartVariant() const;
    QVariantMap sentChartVariant() const;
    QVariantMap perfectScoresVariant() const { return perfectScores().toVariant(); }
    QVariantMap labels() const;

private:
    data::TapbackStats participant_;
    QString chatName_;
    int totalParticipants_;
    std::vector<data::PerfectScoreMessage> perfectScoreMessages_;
    std::vector<data::TapbackStats> allParticipants_;
};

} // namespace screens
