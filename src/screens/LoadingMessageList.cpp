/*
 * Holds the loading log lines in a deque and shows them to views as a flat list model. append adds
 * at the end and removeFirst drops from the front, each with the matching row signals, so views
 * change single rows. clear resets the whole model. Each row's roles derive its glyph, tint and
 * fade delay from the stored message.
 */
#include "screens/LoadingMessageList.h"

#include "screens/SymbolTable.h"

namespace screens {

namespace {
constexpr int kFadeInStaggerMs = 50;
}

LoadingMessageList::LoadingMessageList(QObject* parent) : QAbstractListModel(parent) {}

int LoadingMessageList::rowCount(const QModelIndex& parent) const
{
    // A row has no child rows, because the model is flat.
    return parent.isValid() ? 0 : static_cast<int>(messages_.size());
}

QVariant LoadingMessageList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const LoadingMessage& message = messages_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return message.id.toString(QUuid::WithoutBraces);
    case TextRole:
        return message.text;
    case IconRole:
        return message.icon;
    case IsEmojiRole:
        return message.isEmoji();
    case GlyphRole:
        return message.isEmoji() ? message.icon : symbolGlyph(message.icon).text;
    case GlyphIsEmojiRole:
        return message.isEmoji() || symbolGlyph(message.icon).isEmoji;
    case IconColorRole:
        return message.iconColor();
    case FadeInDelayRole:
        // The delay is worked from the current row: row 3 waits 150 ms.
        return index.row() * kFadeInStaggerMs;
    default:
        return {};
    }
}

QHash<int, QByteArray> LoadingMessageList::roleNames() const
{
    return {
        {IdRole, "messageId"},          {TextRole, "text"},           {IconRole, "icon"},
        {IsEmojiRole, "isEmoji"},       {GlyphRole, "glyph"},         {GlyphIsEmojiRole, "glyphIsEmoji"},
        {IconColorRole, "iconColor"},   {FadeInDelayRole, "fadeInDelay"},
    };
}

void LoadingMessageList::append(LoadingMessage message)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    messages_.push_back(std::move(message));
    endInsertRows();
}

void LoadingMessageList::removeFirst()
{
    // Nothing is signalled for an empty log, since row 0 would not exist.
    if (messages_.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, 0);
    messages_.pop_front();
    endRemoveRows();
}

void LoadingMessageList::clear()
{
    // Skipping the reset when the log is empty spares views a needless rebuild.
    if (messages_.empty())
        return;
    beginResetModel();
    messages_.clear();
    endResetModel();
}

} // namespace screens
