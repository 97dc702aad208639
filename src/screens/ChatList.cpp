/*
 * Qt list model that shows a vector of chats through named roles, deriving the title and count
 * text for each row when a view asks. Changes go through assign, which inserts only the new tail
 * when the incoming list starts with the current rows and otherwise resets the model, or through
 * append, which inserts a page at the end. Each change is wrapped in the matching begin and end
 * calls so attached views update in step.
 */
#include "screens/ChatList.h"
#include "screens/ScreenText.h"

#include <algorithm>
#include <cstdio>

namespace screens {

ChatList::ChatList(QObject* parent) : QAbstractListModel(parent) {}

int ChatList::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(chats_.size());
}

QVariant ChatList::data(const QModelIndex& index, int role) const
{
    // rowCount() with its default root parent is the number of chats.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const data::iMessageChatWithCount& chat = chats_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ChatIdRole:
        return QVariant::fromValue<qint64>(chat.id());
    case TitleRole:
        return title(chat);
    case SinceTextRole:
        return QString::fromStdString(chat.sinceText());
    case MessageCountTextRole:
        return messageCountText(chat);
    case ChatRole:
        return QVariant::fromValue(chat);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatList::roleNames() const
{
    return {
        {ChatIdRole, "chatId"},
        {TitleRole, "title"},
        {SinceTextRole, "sinceText"},
        {MessageCountTextRole, "messageCountText"},
        {ChatRole, "chat"},
    };
}

void ChatList::assign(std::vector<data::iMessageChatWithCount> chats)
{
    // With 50 rows and an incoming 100 whose first 50 are equal, only rows 50 to 99 are inserted;
    // from an empty list any non-empty list counts as an extension.
    const bool extends = chats.size() > chats_.size() && std::equal(chats_.begin(), chats_.end(), chats.begin());
    if (extends) {
        std::vector<data::iMessageChatWithCount> tail(chats.begin() + static_cast<std::ptrdiff_t>(chats_.size()),
                                                      chats.end());
        append(tail);
        return;
    }
    // An identical list changes nothing and emits no reset.
    if (chats == chats_)
        return;
    beginResetModel();
    chats_ = std::move(chats);
    endResetModel();
}

void ChatList::append(const std::vector<data::iMessageChatWithCount>& page)
{
    // An empty page returns early, since its last row would come before its first.
    if (page.empty())
        return;
    const int first = rowCount();
    // The range is inclusive: with 50 rows and a page of 20 the new rows are 50 to 69.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    chats_.insert(chats_.end(), page.begin(), page.end());
    endInsertRows();
}

QString ChatList::title(const data::iMessageChatWithCount& chat)
{
    const std::optional<std::string> name = chat.displayName();
    return name ? shownName(*name) : QStringLiteral("Unnamed Group");
}

QString ChatList::messageCountText(const data::iMessageChatWithCount& chat)
{
    char digits[32];
    // Printed with snprintf so no locale grouping is added; 32 characters hold any 64-bit count.
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(chat.messageCount));
    return QString::fromLatin1(digits);
}

} // namespace screens
