#pragma once

#include "data/StatisticsRecords.h"
#include "data/iMessageRecords.h"
#include "screens/LoadGeneration.h"
#include "screens/LoadingViewModel.h"
#include "screens/ScreenEnvironment.h"
#include "screens/UiTask.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace data {
class iMessageDatabase;
}

namespace screens {

// The screen of one group chat: its state, the paced load that fills it each time the
// screen appears, and the participant screen's model behind every link. Owned by
// shared_ptr (its load task keeps it alive); create it with create().
//
// An appearance during a load makes the running one stale: it ends at its next pause,
// so it writes no state, no loading message and sends no event after that.
class GroupChatDetailViewModel : public QObject, public std::enable_shared_from_this<GroupChatDetailViewModel> {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(LoadingViewModel* loadingViewModel READ loadingViewModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    // "loading", "error", "empty" or "content": the one state shown, in that order of
    // precedence.
    Q_PROPERTY(QString mainContent READ mainContent NOTIFY stateChanged)
    Q_PROPERTY(bool hasStatistics READ hasStatistics NOTIFY stateChanged)
    // The "Messages by Participant" rows, most messages first.
    Q_PROPERTY(QVariantList participantRows READ participantRows NOTIFY stateChanged)
    // Fixed texts and glyphs of the screen, by name.
    Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
    // The summary card at the top (see SummaryCard.h).
    Q_PROPERTY(QVariantMap summaryCard READ summaryCard NOTIFY stateChanged)
    // "Reaction Statistics" (see ReactionStatisticsSection.h); empty without statistics.
    Q_PROPERTY(QVariantMap reactionStatistics READ reactionStatistics NOTIFY stateChanged)
    // "🎯 Perfect Scores" (see PerfectScoresSection.h); empty when the chat has none.
    Q_PROPERTY(QVariantMap perfectScores READ perfectScores NOTIFY stateChanged)

public:
    static std::shared_ptr<GroupChatDetailViewModel> create(ScreenEnvironment environment,
                                                            std::shared_ptr<data::iMessageDatabase> database,
                                                            data::iMessageChatWithCount chatWithCount);
    ~GroupChatDetailViewModel() override;

    const data::iMessageChatWithCount& chatWithCount() const { return chatWithCount_; }
    const std::vector<data::ParticipantMessageCount>& participantCounts() const { return participantCounts_; }
    const std::optional<data::GroupChatStatistics>& statistics() const { return statistics_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    LoadingViewModel* loadingViewModel() { return &loadingViewModel_; }

    // The chat's name, "Group Chat" when it has none.
    QString title() const;
    QString errorMessageText() const;
    QString mainContent() const;
    bool hasStatistics() const { return statistics_.has_value(); }
    QVariantList participantRows() const;
    QVariantMap labels() const;
    QVariantMap summaryCard() const;
    QVariantMap reactionStatistics() const;
    QVariantMap perfectScores() const;

    // The participant screen's model for the first statistics entry with this handle id;
    // null when there is none (the caller then shows no link). Owned by the caller's
    // JavaScript engine.
    Q_INVOKABLE QObject* participantDetailForHandle(qint64 handleId) const;
    // The same for an entry of statistics().tapbackStats, by index; null when out of range.
    Q_INVOKABLE QObject* participantDetailForStats(int index) const;

public slots:
    // The screen appeared (pushed, or uncovered on the way back): report it and load.
    void onAppearAction();
    // Starts a load from scratch; one still running becomes stale.
    void loadStatistics();

signals:
    void stateChanged();

private:
    GroupChatDetailViewModel(ScreenEnvironment environment, std::shared_ptr<data::iMessageDatabase> database,
                             data::iMessageChatWithCount chatWithCount);

    void log(const std::string& line) const;
    QObject* participantDetail(const data::TapbackStats& participant) const;

    static UiTask performStatisticsLoad(UiTaskContext context, std::shared_ptr<GroupChatDetailViewModel> self,
                                        std::optional<QString> chatName, double startTime);
    void applyParticipantCounts(const std::vector<data::ParticipantMessageCount>& counts);
    void finishStatisticsLoad(double startTime);
    void handleStatisticsError(std::exception_ptr error);

    ScreenEnvironment environment_;
    std::shared_ptr<data::iMessageDatabase> database_;
    const data::iMessageChatWithCount chatWithCount_;
    std::vector<data::ParticipantMessageCount> participantCounts_;
    std::optional<data::GroupChatStatistics> statistics_;
    bool isLoading_ = true;
    std::optional<std::string> errorMessage_;
    LoadingViewModel loadingViewModel_;
    // Every load start begins a new generation; older load tasks end stale.
    LoadGenerations loads_;
};

} // namespace screens
