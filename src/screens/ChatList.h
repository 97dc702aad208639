#pragma once

#include "data/iMessageRecords.h"

#include <QAbstractListModel>

#include <vector>

Q_DECLARE_METATYPE(data::iMessageChatWithCount)

namespace screens {

// The rows of the chat list. Rows are identified by chat id: a page that extends the
// list is inserted after the rows already there, so the view keeps them.
class ChatList final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        // The chat's name, or "Unnamed Group" when it has none.
        TitleRole,
        SinceTextRole,
        // The message count as plain digits, without grouping separators.
        MessageCountTextRole,
        // The whole iMessageChatWithCount, for the screen that opens the chat.
        ChatRole,
    };

    explicit ChatList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<data::iMessageChatWithCount>& chats() const { return chats_; }
    bool empty() const { return chats_.empty(); }

    // Makes the rows equal to chats: when chats extends the current rows only the new
    // ones are inserted, otherwise the list is replaced.
    void assign(std::vector<data::iMessageChatWithCount> chats);
    void append(const std::vector<data::iMessageChatWithCount>& page);

    static QString title(const data::iMessageChatWithCount& chat);
    static QString messageCountText(const data::iMessageChatWithCount& chat);

private:
    std::vector<data::iMessageChatWithCount> chats_;
};

} // namespace screens
