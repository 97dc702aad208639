#include "KeyboardFocusItem.h"

#include <QFocusEvent>

namespace screens {

namespace {

bool leavesTheAnswer(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

KeyboardFocusItem::KeyboardFocusItem(QQuickItem* parent) : QQuickItem(parent)
{
    connect(this, &QQuickItem::activeFocusChanged, this, &KeyboardFocusItem::update);
}

void KeyboardFocusItem::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (!leavesTheAnswer(reason))
        fromKeyboard_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::ShortcutFocusReason;
    update();
    QQuickItem::focusInEvent(event);
}

void KeyboardFocusItem::focusOutEvent(QFocusEvent* event)
{
    update();
    QQuickItem::focusOutEvent(event);
}

void KeyboardFocusItem::update()
{
    const bool shown = hasActiveFocus() && fromKeyboard_;
    if (shown == keyboardFocus_)
        return;
    keyboardFocus_ = shown;
    emit keyboardFocusChanged();
}

} // namespace screens
