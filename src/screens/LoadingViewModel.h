#pragma once

#include "platform/Clock.h"
#include "screens/LoadingMessageList.h"
#include "screens/RandomIndexSource.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace screens {

// The model of the loading screen: the line under the spinner and the last five steps.
// The loaders call one step method per step, between their pauses.
class LoadingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(LoadingMessageList* messages READ messageList CONSTANT)
    Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY messagesChanged)
    Q_PROPERTY(QString currentOperation READ currentOperation WRITE setCurrentOperation NOTIFY currentOperationChanged)
    Q_PROPERTY(bool hasCurrentOperation READ hasCurrentOperation NOTIFY currentOperationChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    static constexpr int maxMessages = 5;

    explicit LoadingViewModel(std::shared_ptr<RandomIndexSource> random = systemRandomIndexSource(),
                              std::shared_ptr<platform::Clock> clock = platform::systemClock(),
                              QObject* parent = nullptr);

    LoadingMessageList* messageList() { return &messages_; }
    const std::deque<LoadingMessage>& messages() const { return messages_.messages(); }
    bool hasMessages() const { return !messages_.messages().empty(); }
    QString currentOperation() const { return currentOperation_; }
    void setCurrentOperation(const QString& text);
    bool hasCurrentOperation() const { return !currentOperation_.isEmpty(); }
    double progress() const { return progress_; }
    void setProgress(double value);

    virtual void addMessage(const QString& text, const QString& icon);
    virtual void reset();

    // Steps of the chat list's load.
    void chatsDiscovered(std::int64_t count);
    void loadingChat(const QString& chatName);
    void loadingComplete(std::int64_t count);
    // Steps of a group chat's load.
    // Without a name the chat is "this chat".
    void startLoading(const std::optional<QString>& chatName);
    void foundParticipants(const QStringList& names);
    void analyzingHistory();
    void countingReactions();
    void foundPerfectScores(std::int64_t count);

signals:
    void messagesChanged();
    void currentOperationChanged();
    void progressChanged();

private:
    void step(const QString& operation, const QString& text, const QString& icon);
    QString pick(const QStringList& choices);

    std::shared_ptr<RandomIndexSource> random_;
    std::shared_ptr<platform::Clock> clock_;
    LoadingMessageList messages_;
    QString currentOperation_;
    double progress_ = 0;
};

} // namespace screens
