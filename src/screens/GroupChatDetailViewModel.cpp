/*
 * Drives the statistics screen of one group chat. It loads per-participant message counts and then
 * the full statistics from the database, narrating each stage on a loading model with short
 * pauses. The results are exposed to the views as variant maps and lists. onAppearAction reports
 * the view and calls loadStatistics, which opens a new load generation, resets the state and
 * starts performStatisticsLoad; that coroutine ends either in finishStatisticsLoad or in
 * handleStatisticsError. Until statistics arrive, the statistics sections are empty and
 * participant lookups return null.
 */
#include "screens/GroupChatDetailViewModel.h"
#include "screens/ScreenText.h"

#include "data/iMessageDatabase.h"
#include "screens/GroupChatOrderings.h"
#include "screens/MessagesByParticipantSection.h"
#include "screens/ParticipantDetailViewModel.h"
#include "screens/ParticipantLookup.h"
#include "screens/PerfectScoresSection.h"
#include "screens/ReactionStatisticsSection.h"
#include "screens/StatisticsLoadFailure.h"
#include "screens/SummaryCard.h"
#include "screens/SymbolTable.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace screens {

using namespace std::chrono_literals;

namespace {

// How many participants the loading screen names when the counts arrive.
constexpr std::size_t kNamedParticipants = 3;

QString glyph(const char* symbolName)
{
    return symbolGlyph(QString::fromUtf8(symbolName)).text;
}

} // namespace

std::shared_ptr<GroupChatDetailViewModel> GroupChatDetailViewModel::create(
    ScreenEnvironment environment, std::shared_ptr<data::iMessageDatabase> database,
    data::iMessageChatWithCount chatWithCount)
{
    // The last owner may let go while the page that shows the model is being torn down:
    // deleting on a later turn, after the deletions already posted, never pulls the model
    // from under bindings that still run.
    return std::shared_ptr<GroupChatDetailViewModel>(
        new GroupChatDetailViewModel(std::move(environment), std::move(database), std::move(chatWithCount)),
        [](GroupChatDetailViewModel* model) {
            // Without an application object there is no event loop to run a deferred delete, so
            // the model is deleted at once.
            if (QCoreApplication::instance())
                model->deleteLater();
            else
                delete model;
        });
}

// The loading model is built from environment_, not from the moved-from parameter. This depends on
// environment_ being declared before loadingViewModel_.
GroupChatDetailViewModel::GroupChatDetailViewModel(ScreenEnvironment environment,
                                                   std::shared_ptr<data::iMessageDatabase> database,
                                                   data::iMessageChatWithCount chatWithCount)
    : environment_(std::move(environment)),
      database_(std::move(database)),
      chatWithCount_(std::move(chatWithCount)),
      loadingViewModel_(environment_.random, environment_.clock)
{
    // The views only borrow the model and its parts; the owners are shared_ptrs.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The loading model is a member, so the JS engine must never try to delete it.
    QJSEngine::setObjectOwnership(&loadingViewModel_, QJSEngine::CppOwnership);
}

GroupChatDetailViewModel::~GroupChatDetailViewModel() = default;

QString GroupChatDetailViewModel::title() const
{
    // A chat without a display name is titled "Group Chat".
    return shownName(chatWithCount_.displayName().value_or("Group Chat"));
}

QString GroupChatDetailViewModel::errorMessageText() const
{
    return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
}

QString GroupChatDetailViewModel::mainContent() const
{
    // Loading wins over error, and error over empty. Because loadStatistics clears the error when
    // it starts, a retry shows "loading", not the old error.
    if (isLoading_)
        return QStringLiteral("loading");
    if (errorMessage_)
        return QStringLiteral("error");
    if (participantCounts_.empty())
        return QStringLiteral("empty");
    return QStringLiteral("content");
}

QVariantList GroupChatDetailViewModel::participantRows() const
{
    // Rows can be built before statistics exist, from the counts alone, since the counts arrive
    // one query earlier.
    return toVariantList(messagesByParticipantRows(participantCounts_, statistics_));
}

QVariantMap GroupChatDetailViewModel::summaryCard() const
{
    return toVariant(buildSummaryCard(chatWithCount_, participantCounts_, statistics_));
}

QVariantMap GroupChatDetailViewModel::reactionStatistics() const
{
    // An empty map stands for the section until the statistics query has succeeded.
    return statistics_ ? toVariant(buildReactionStatisticsSection(*statistics_)) : QVariantMap();
}

QVariantMap GroupChatDetailViewModel::perfectScores() const
{
    // The section builder may decide there is nothing to show; either way an empty map results.
    const auto section = statistics_ ? buildPerfectScoresSection(*statistics_) : std::nullopt;
    return section ? toVariant(*section) : QVariantMap();
}

QVariantMap GroupChatDetailViewModel::labels() const
{
    return {
        {QStringLiteral("errorGlyph"), glyph("exclamationmark.triangle")},
        {QStringLiteral("errorTitle"), QStringLiteral("Error")},
        {QStringLiteral("emptyGlyph"), glyph("chart.bar")},
        {QStringLiteral("emptyText"), QStringLiteral("No messages found")},
        {QStringLiteral("participantsTitle"), QStringLiteral("Messages by Participant")},
        {QStringLiteral("participantsCaption"),
         QStringLiteral("Total number of messages sent by each person in the chat. Tap a name to see details.")},
    };
}

QObject* GroupChatDetailViewModel::participantDetailForHandle(qint64 handleId) const
{
    if (!statistics_)
        return nullptr;
    // The participant is looked up by handle among the tapback stats; a handle missing there gives
    // null.
    const data::TapbackStats* participant = findParticipantStats(statistics_->tapbackStats, handleId);
    return participant ? participantDetail(*participant) : nullptr;
}

QObject* GroupChatDetailViewModel::participantDetailForStats(int index) const
{
    // The index is into statistics_->tapbackStats, not into participantCounts_. A negative or
    // out-of-range index from the views gives null.
    if (!statistics_ || index < 0 || static_cast<std::size_t>(index) >= statistics_->tapbackStats.size())
        return nullptr;
    return participantDetail(statistics_->tapbackStats[static_cast<std::size_t>(index)]);
}

QObject* GroupChatDetailViewModel::participantDetail(const data::TapbackStats& participant) const
{
    const auto& perfectScores = statistics_->perfectScoreStats;
    // The participant count passed in is the number of handles with messages, not the chat's
    // member count. Absent perfect-score stats give an empty list of top messages.
    auto detail = std::make_unique<ParticipantDetailViewModel>(
        participant, title(), static_cast<int>(participantCounts_.size()),
        perfectScores ? perfectScores->topMessages : std::vector<data::PerfectScoreMessage>{},
        statistics_->tapbackStats);
    // Each call makes a new model, and ownership passes to the JS engine, which deletes it once
    // the view drops it.
    QJSEngine::setObjectOwnership(detail.get(), QJSEngine::JavaScriptOwnership);
    return detail.release();
}

void GroupChatDetailViewModel::log(const std::string& line) const
{
    environment_.log->writeLine(line);
}

void GroupChatDetailViewModel::onAppearAction()
{
    // participant_count here is the chat's member list. The loaded event later counts the handles
    // that have messages.
    environment_.events.captureEvent(
        "chat_detail_viewed", {{"participant_count", static_cast<std::int64_t>(chatWithCount_.participants.size())}});
    loadStatistics();
}

void GroupChatDetailViewModel::loadStatistics()
{
    const std::optional<std::string> name = chatWithCount_.displayName();
    // The log falls back to "Unknown" while the title uses "Group Chat"; the loading screen gets
    // no name at all (see below).
    log("\n🚀 [Detail] Loading stats for chat: " + name.value_or("Unknown"));
    const double startTime = environment_.clock->absoluteTime();

    // Whatever still runs from an earlier appearance is void from here on.
    LoadToken load = loads_.begin();
    isLoading_ = true;
    errorMessage_.reset();
    emit stateChanged();
    loadingViewModel_.reset();

    // onFailure holds only a weak pointer, so the context does not keep the model alive; if the
    // model is gone, the failure is dropped.
    UiTaskContext context{.scheduler = environment_.scheduler,
                          .name = "loadStatistics",
                          .log = environment_.log,
                          .load = std::move(load),
                          .onFailure = [model = weak_from_this()](std::exception_ptr failure) {
                              if (auto self = model.lock())
                                  self->handleStatisticsError(failure);
                          }};
    // The coroutine gets a strong pointer, which keeps the model alive across its pauses.
    performStatisticsLoad(std::move(context), shared_from_this(),
                          name ? std::optional(QString::fromStdString(*name)) : std::nullopt, startTime);
}

UiTask GroupChatDetailViewModel::performStatisticsLoad(UiTaskContext, std::shared_ptr<GroupChatDetailViewModel> self,
                                                       std::optional<QString> chatName, double startTime)
{
    // These references stay valid across suspensions because self is held in the coroutine frame.
    LoadingViewModel& loading = self->loadingViewModel_;
    data::iMessageDatabase& database = *self->database_;
    const std::int64_t chatId = self->chatWithCount_.chat.id;

    loading.startLoading(chatName);
    // The pauses add up to 400 + 600 + 300 + 500 + 300 = 2100 ms without perfect scores, or 2600
    // ms with them, on top of query time.
    co_await pause(400ms);

    std::exception_ptr failure;
    std::vector<data::ParticipantMessageCount> counts;
    try {
        // Connecting happens on every load. A failure there is caught together with a query
        // failure and takes the same error path.
        database.connect();
        self->log("📊 [Detail] Fetching participant counts...");
        counts = database.getMessageCountsByParticipant(chatId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The task ends here without touching the counts, so participantCounts_ keeps whatever an
    // earlier load left.
    if (failure) {
        self->handleStatisticsError(failure);
        co_return;
    }
    // The counts are published before the second query, so the participant rows can already be
    // built while the loading screen still shows.
    self->applyParticipantCounts(counts);
    co_await pause(600ms);

    self->log("📈 [Detail] Fetching comprehensive statistics...");
    loading.analyzingHistory();
    co_await pause(300ms);

    std::optional<data::GroupChatStatistics> statistics;
    try {
        statistics = database.getComprehensiveStatistics(chatId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self->handleStatisticsError(failure);
        co_return;
    }
    // Stored under the loading screen, which still covers the content.
    self->statistics_ = std::move(statistics);
    emit self->stateChanged();
    const auto& perfectScores = self->statistics_->perfectScoreStats;
    // With no perfect-score stats the count is 0: the "counting reactions" step is skipped, but
    // foundPerfectScores(0) is still reported.
    const std::int64_t perfectScoreCount = perfectScores ? perfectScores->totalPerfectScores : 0;
    if (perfectScoreCount > 0) {
        loading.countingReactions();
        co_await pause(500ms);
    }

    loading.foundPerfectScores(perfectScoreCount);
    co_await pause(500ms);

    self->log("⚡️ [Detail] Database queries complete in " +
              data::formatDuration(startTime, self->environment_.clock->absoluteTime()) + ", updating UI...");
    loading.setCurrentOperation(QStringLiteral("All done!"));
    loading.setProgress(0);
    loading.addMessage(QStringLiteral("Statistics ready"), QStringLiteral("✅"));
    co_await pause(300ms);

    // Only here does isLoading_ fall, so mainContent switches away from "loading" after the last
    // pause.
    self->finishStatisticsLoad(startTime);
}

void GroupChatDetailViewModel::applyParticipantCounts(const std::vector<data::ParticipantMessageCount>& counts)
{
    // A sorted copy is stored; counts keeps query order for the names below.
    std::vector<data::ParticipantMessageCount> sorted = counts;
    sortByMessageCountDescending(sorted);
    participantCounts_ = std::move(sorted);
    emit stateChanged();

    // Named in query order: the query lists the others by count and the user last, so
    // these are the most active others.
    QStringList names;
    // At most three names are taken: with two counts both are named, and with none an empty list
    // is passed.
    for (std::size_t i = 0; i < std::min(counts.size(), kNamedParticipants); ++i)
        names.push_back(QString::fromStdString(counts[i].handle.displayName()));
    loadingViewModel_.foundParticipants(names);
}

void GroupChatDetailViewModel::finishStatisticsLoad(double startTime)
{
    isLoading_ = false;
    emit stateChanged();
    // This is true whenever the perfect-score stats exist, even when their total is zero.
    const bool hasPerfectScores = statistics_ && statistics_->perfectScoreStats.has_value();
    environment_.events.captureEvent("chat_detail_loaded",
                                     {{"participant_count", static_cast<std::int64_t>(participantCounts_.size())},
                                      {"has_perfect_scores", hasPerfectScores}});
    log("✅ [Detail] UI updated in " + data::formatDuration(startTime, environment_.clock->absoluteTime()) + " total");
}

void GroupChatDetailViewModel::handleStatisticsError(std::exception_ptr error)
{
    // Clearing isLoading_ alongside the message makes mainContent report "error".
    errorMessage_ = statisticsLoadErrorMessage(error);
    isLoading_ = false;
    emit stateChanged();
    environment_.events.captureEvent("chat_detail_load_error");
}

} // namespace screens
