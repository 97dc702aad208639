/*
 * Tracks whether the item's active focus came from the keyboard and exposes that as keyboardFocus
 * for drawing a ring. Focus events and takeFocus set fromKeyboard_. refreshKeyboardFocus combines
 * that flag with hasActiveFocus and signals only on a change. Completion and changes to enabled,
 * visible or parent are reported to the page's FocusKeeper.
 */
#include "KeyboardFocusItem.h"

#include "FocusKeeper.h"

#include <QFocusEvent>

namespace screens {

namespace {

bool leavesTheAnswer(Qt::FocusReason reason)
{
    // Focus that returns after window reactivation or a popup says nothing about how the user got
    // there, so the earlier answer stands: an item reached by Tab gets its ring back.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

KeyboardFocusItem::KeyboardFocusItem(QQuickItem* parent) : QQuickItem(parent)
{
    // Refreshing on the property change as well keeps keyboardFocus in step with hasActiveFocus,
    // whichever path changes it.
    connect(this, &QQuickItem::activeFocusChanged, this, &KeyboardFocusItem::refreshKeyboardFocus);
}

void KeyboardFocusItem::takeFocus(bool ring)
{
    forceActiveFocus(ring ? Qt::TabFocusReason : Qt::OtherFocusReason);
    // Already focused, the item gets no focus event: the ring follows the ask all the same.
    if (hasActiveFocus()) {
        fromKeyboard_ = ring;
        refreshKeyboardFocus();
    }
}

void KeyboardFocusItem::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (!leavesTheAnswer(reason))
        fromKeyboard_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::ShortcutFocusReason;
    refreshKeyboardFocus();
    QQuickItem::focusInEvent(event);
}

void KeyboardFocusItem::focusOutEvent(QFocusEvent* event)
{
    refreshKeyboardFocus();
    QQuickItem::focusOutEvent(event);
}

void KeyboardFocusItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    switch (change) {
    case ItemEnabledHasChanged:
    case ItemVisibleHasChanged:
    case ItemParentHasChanged:
        // Before completion nothing is reported here, because componentComplete reports once.
        if (isComponentComplete())
            tellKeeper();
        break;
    default:
        break;
    }
}

void KeyboardFocusItem::componentComplete()
{
    QQuickItem::componentComplete();
    tellKeeper();
}

void KeyboardFocusItem::refreshKeyboardFocus()
{
    const bool shown = hasActiveFocus() && fromKeyboard_;
    if (shown == keyboardFocus_)
        return;
    keyboardFocus_ = shown;
    emit keyboardFocusChanged();
}

void KeyboardFocusItem::tellKeeper() const
{
    // An item leaving the scene (its page torn down) has nothing to tell.
    if (!window())
        return;
    if (FocusKeeper* keeper = FocusKeeper::of(this))
        keeper->stopChanged();
}

} // namespace screens
