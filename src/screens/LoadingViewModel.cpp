/*
 * Drives the loading screen. Each named step sets the current operation text, resets progress to
 * zero and appends one line to a capped rolling log. Steps with phrase tables draw their line at
 * random through the shared index source, and user-supplied names pass through insertedText first.
 * The clock stamps each line, and reset empties everything for a new load.
 */
#include "screens/LoadingViewModel.h"

#include "screens/FormatNumber.h"
#include "screens/LoadingPhrases.h"
#include "screens/ScreenText.h"

namespace screens {

LoadingViewModel::LoadingViewModel(std::shared_ptr<RandomIndexSource> random, std::shared_ptr<platform::Clock> clock,
                                   QObject* parent)
    : QObject(parent), random_(std::move(random)), clock_(std::move(clock))
{
}

void LoadingViewModel::setCurrentOperation(const QString& text)
{
    // The signal fires even when the text is unchanged.
    currentOperation_ = text;
    emit currentOperationChanged();
}

void LoadingViewModel::setProgress(double value)
{
    progress_ = value;
    emit progressChanged();
}

void LoadingViewModel::addMessage(const QString& text, const QString& icon)
{
    // One addition drops at most one entry, the oldest. It goes first, so that the new
    // row appears at its final position and fades in after that position's delay.
    if (static_cast<int>(messages_.messages().size()) >= maxMessages)
        messages_.removeFirst();
    // Each line gets a fresh UUID, so two identical texts still form distinct rows.
    messages_.append(LoadingMessage{QUuid::createUuid(), text, icon, clock_->now()});
    emit messagesChanged();
}

void LoadingViewModel::reset()
{
    // The log clears before the operation and progress, and each change sends its own signal.
    messages_.clear();
    emit messagesChanged();
    setCurrentOperation(QString());
    setProgress(0);
}

void LoadingViewModel::step(const QString& operation, const QString& text, const QString& icon)
{
    setCurrentOperation(operation);
    // Progress restarts at zero for every step, since a step carries no progress of its own.
    setProgress(0);
    addMessage(text, icon);
}

QString LoadingViewModel::pick(const QStringList& choices)
{
    // The list size goes to the random source, and its answer picks the entry by position.
    return choices.at(static_cast<qsizetype>(random_->index(static_cast<std::size_t>(choices.size()))));
}

void LoadingViewModel::chatsDiscovered(std::int64_t count)
{
    step(QStringLiteral("Discovering your chats..."), pick(phrases::chatsDiscovered(formatNumber(count))),
         QStringLiteral("💬"));
}

void LoadingViewModel::loadingChat(const QString& chatName)
{
    // The name is wrapped once and reused for both the operation and the log line.
    const QString name = insertedText(chatName);
    step(QStringLiteral("Loading ") + name + QStringLiteral("..."),
         pick(phrases::loadingChat()) + QStringLiteral(" ") + name, QStringLiteral("💬"));
}

void LoadingViewModel::loadingComplete(std::int64_t count)
{
    step(QStringLiteral("Loading complete!"), QStringLiteral("Loaded ") + formatNumber(count) + QStringLiteral(" group chats"),
         QStringLiteral("✅"));
}

void LoadingViewModel::startLoading(const std::optional<QString>& chatName)
{
    // Without a name, the operation reads Opening this chat...
    step(QStringLiteral("Opening ") + (chatName ? insertedText(*chatName) : QStringLiteral("this chat")) +
             QStringLiteral("..."), QStringLiteral("Connecting to database"),
         QStringLiteral("🔗"));
}

void LoadingViewModel::foundParticipants(const QStringList& names)
{
    QStringList inserted;
    for (const QString& name : names)
        inserted.push_back(insertedText(name));
    // Up to three names are listed, as in Found A, B, C. Four or more become a count, as in Found
    // 4 participants.
    const QString text = names.size() <= 3
        ? QStringLiteral("Found ") + inserted.join(QStringLiteral(", "))
        : QStringLiteral("Found ") + formatNumber(names.size()) + QStringLiteral(" participants");
    step(QStringLiteral("Finding participants..."), text, QStringLiteral("👥"));
}

void LoadingViewModel::analyzingHistory()
{
    step(QStringLiteral("Analyzing chat history..."), pick(phrases::analyzingHistory()), QStringLiteral("📅"));
}

void LoadingViewModel::countingReactions()
{
    step(QStringLiteral("Counting reactions..."), pick(phrases::countingReactions()), QStringLiteral("👍"));
}

void LoadingViewModel::foundPerfectScores(std::int64_t count)
{
    step(QStringLiteral("Finding perfect scores..."), pick(phrases::foundPerfectScores(formatNumber(count))),
         QStringLiteral("⭐"));
}

} // namespace screens
