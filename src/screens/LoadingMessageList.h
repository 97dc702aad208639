#pragma once

#include "screens/LoadingMessage.h"

#include <QAbstractListModel>

#include <deque>

namespace screens {

// The rolling log as a list model, so that a view keeps the rows that stay and only
// new rows appear.
class LoadingMessageList final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        IconRole,
        IsEmojiRole,
        // What is drawn for the icon: the emoji itself, or the glyph of the symbol.
        GlyphRole,
        // The glyph of a symbol is itself an emoji (drawn untinted).
        GlyphIsEmojiRole,
        IconColorRole,
        // Delay before the row fades in, by its position when it first appears.
        FadeInDelayRole,
    };

    explicit LoadingMessageList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::deque<LoadingMessage>& messages() const { return messages_; }
    void append(LoadingMessage message);
    void removeFirst();
    void clear();

private:
    std::deque<LoadingMessage> messages_;
};

} // namespace screens
