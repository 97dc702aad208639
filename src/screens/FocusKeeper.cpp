#include "FocusKeeper.h"

#include "ItemTree.h"
#include "KeyboardFocusItem.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <functional>

namespace screens {

namespace {

QString focusKeyOf(const QQuickItem* item)
{
    return item->property("focusKey").toString();
}

// Whether a ring shows around the stop: a list draws its own whenever it has the focus.
bool ringShows(const QQuickItem* stop)
{
    const QVariant ring = stop->property("keyboardFocus");
    return ring.isValid() ? ring.toBool() : true;
}

// The first usable stop under item (itself included) in the order Tab walks them.
QQuickItem* firstStop(QQuickItem* item, const std::function<bool(const QQuickItem*)>& matches)
{
    if (!item || !item->isVisible() || !item->isEnabled())
        return nullptr;
    if (FocusKeeper::isUsableStop(item) && matches(item))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = firstStop(child, matches))
            return found;
    }
    return nullptr;
}

} // namespace

FocusKeeper::FocusKeeper(QObject* parent) : QObject(parent) {}

FocusKeeper::~FocusKeeper()
{
    if (window_)
        window_->removeEventFilter(this);
}

void FocusKeeper::setScope(QQuickItem* scope)
{
    if (scope_ == scope)
        return;
    if (scope_)
        disconnect(scope_, nullptr, this, nullptr);
    scope_ = scope;
    if (scope_) {
        connect(scope_, &QQuickItem::windowChanged, this, &FocusKeeper::followWindow);
        connect(scope_, &QQuickItem::visibleChanged, this, [this] {
            if (scope_->isVisible())
                reappeared_ = true;
            scheduleSettle();
        });
    }
    followWindow();
    emit scopeChanged();
}

void FocusKeeper::setMainStop(QQuickItem* mainStop)
{
    if (mainStop_ == mainStop)
        return;
    mainStop_ = mainStop;
    scheduleSettle();
    emit mainStopChanged();
}

void FocusKeeper::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    if (active_)
        reappeared_ = true;
    scheduleSettle();
    emit activeChanged();
}

void FocusKeeper::setFocusMainStopOnAppear(bool focusMainStopOnAppear)
{
    if (focusMainStopOnAppear_ == focusMainStopOnAppear)
        return;
    focusMainStopOnAppear_ = focusMainStopOnAppear;
    emit focusMainStopOnAppearChanged();
}

FocusKeeper* FocusKeeper::of(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (auto* keeper = item->findChild<FocusKeeper*>(QString(), Qt::FindDirectChildrenOnly))
            return keeper;
    }
    return nullptr;
}

void FocusKeeper::stopChanged()
{
    scheduleSettle();
}

bool FocusKeeper::isUsableStop(const QQuickItem* item)
{
    return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled() &&
           item->property("focusKey").isValid();
}

QQuickItem* FocusKeeper::stopHolding(QQuickItem* focused) const
{
    if (!scope_ || !isWithin(focused, scope_))
        return nullptr;
    // A stop that is a focus scope passes its focus on to a child: a list to its
    // current row.
    for (QQuickItem* item = focused; item; item = item->parentItem()) {
        if (isUsableStop(item))
            return item;
        if (item == scope_)
            break;
    }
    return nullptr;
}

void FocusKeeper::followWindow()
{
    disconnect(focusConnection_);
    if (window_)
        window_->removeEventFilter(this);
    window_ = scope_ ? scope_->window() : nullptr;
    if (!window_)
        return;
    window_->installEventFilter(this);
    focusConnection_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focusMoved);
    scheduleSettle();
}

void FocusKeeper::focusMoved()
{
    if (!active_ || !scope_)
        return;
    QQuickItem* focused = window_->activeFocusItem();
    QQuickItem* stop = stopHolding(focused);
    // Decided at once, not on the next turn: a stop turned off and on again within one
    // call (a quick check) gets the focus back from Qt, without its ring, before then.
    if (!waiting_) {
        if (stop) {
            remember(stop);
        } else if (lastHasFocus_ && (!focused || isWithin(focused, scope_) || isWithin(scope_, focused))) {
            // From a stop to no stop: the stop was turned off, hidden or destroyed.
            waiting_ = true;
        }
    }
    lastHasFocus_ = stop && stop == last_;
    scheduleSettle();
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // The user moving on ends a wait for the lost stop: Tab, Shift+Tab or a click, or any
    // key pressed on the stop that stands in for it.
    if (active_ && waiting_) {
        if (event->type() == QEvent::MouseButtonPress) {
            waiting_ = false;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || stopHolding(focused))
                waiting_ = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FocusKeeper::scheduleSettle()
{
    if (settleQueued_)
        return;
    settleQueued_ = true;
    // Pages rebuild several items in one go; the focus is placed once they stand.
    QMetaObject::invokeMethod(this, &FocusKeeper::settle, Qt::QueuedConnection);
}

void FocusKeeper::settle()
{
    settleQueued_ = false;
    if (!active_ || !scope_ || !window_ || !scope_->isVisible())
        return;
    QQuickItem* focused = window_->activeFocusItem();
    const bool inside = focused && isWithin(focused, scope_);
    QQuickItem* stop = stopHolding(focused);

    if (reappeared_) {
        reappeared_ = false;
        // Back on top, the page takes the focus, on the stop it last had when it can.
        if (!lastKey_.isEmpty())
            waiting_ = true;
        else if (!inside)
            focused = nullptr;
    }
    // The focus belongs to another page or layer.
    if (focused && !inside && !isWithin(scope_, focused))
        return;

    if (!waiting_) {
        if (stop) {
            if (stop != last_)
                remember(stop);
            lastHasFocus_ = true;
            return;
        }
        // The stop that had the focus went away.
        if (last_ || !lastKey_.isEmpty())
            waiting_ = true;
    }

    if (waiting_) {
        if (QQuickItem* same = lastKey_.isEmpty() ? nullptr : stopWithKey(lastKey_)) {
            waiting_ = false;
            give(same, lastRing_);
            remember(same);
            lastHasFocus_ = true;
            return;
        }
        if (stop)
            return; // a stand-in keeps the focus meanwhile
        if (QQuickItem* main = resolvedMainStop()) {
            give(main, lastRing_);
            return;
        }
        if (focused != scope_)
            scope_->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }

    // Nothing of the page had the focus yet: it appears.
    if (QQuickItem* main = focusMainStopOnAppear_ ? resolvedMainStop() : nullptr) {
        give(main, true);
        remember(main);
        lastHasFocus_ = true;
    } else if (!inside) {
        scope_->forceActiveFocus(Qt::OtherFocusReason);
    }
}

void FocusKeeper::remember(QQuickItem* stop)
{
    disconnect(ringConnection_);
    last_ = stop;
    lastKey_ = focusKeyOf(stop);
    lastRing_ = ringShows(stop);
    // The ring can come or go while the stop keeps the focus (the app putting it back).
    if (auto* keyboardItem = qobject_cast<KeyboardFocusItem*>(stop)) {
        ringConnection_ = connect(keyboardItem, &KeyboardFocusItem::keyboardFocusChanged, this, [this, keyboardItem] {
            if (!waiting_ && keyboardItem == last_ && keyboardItem->hasActiveFocus())
                lastRing_ = keyboardItem->keyboardFocus();
        });
    }
}

QQuickItem* FocusKeeper::resolvedMainStop() const
{
    return firstStop(mainStop_, [](const QQuickItem*) { return true; });
}

QQuickItem* FocusKeeper::stopWithKey(const QString& key) const
{
    return firstStop(scope_, [&](const QQuickItem* item) { return focusKeyOf(item) == key; });
}

void FocusKeeper::give(QQuickItem* stop, bool ring)
{
    if (auto* keyboardItem = qobject_cast<KeyboardFocusItem*>(stop))
        keyboardItem->takeFocus(ring);
    else
        stop->forceActiveFocus(ring ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

} // namespace screens
