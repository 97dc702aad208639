/*
 * Turns the page's unclaimed key presses into scrolling of a QML Flickable, read and written
 * through its contentY, originY, contentHeight and margin properties, and keeps the focused item
 * in view. setFlickable wires the flickable's window and height signals, and followWindow remakes
 * the single focus connection whenever the window changes; both reveal the active focus item only
 * while active_ holds. press maps a key to a target contentY and reveal derives one from an item's
 * box, and both end in scrollTo, which clamps to the flickable's range.
 */
#include "PageKeyboard.h"

#include "ItemTree.h"

#include <QQuickWindow>

#include <algorithm>
#include <optional>
#include <vector>

namespace screens {

PageKeyboard::PageKeyboard(QObject* parent) : QObject(parent) {}

void PageKeyboard::setFlickable(QQuickItem* flickable)
{
    // Setting the same item again would otherwise drop and remake its connections and emit a
    // needless change.
    if (flickable_ == flickable)
        return;
    // Drops every connection from the old flickable to this object, the window and height handlers
    // alike, so a replaced flickable no longer moves this page.
    if (flickable_)
        disconnect(flickable_, nullptr, this, nullptr);
    flickable_ = flickable;
    if (flickable_) {
        connect(flickable_, &QQuickItem::windowChanged, this, &PageKeyboard::followWindow);
        // A page made shorter keeps its focused item in view.
        connect(flickable_, &QQuickItem::heightChanged, this, [this] {
            // The flickable may have no window yet when its height changes, so the window is
            // checked before asking for its focus item.
            if (active_ && flickable_->window())
                reveal(flickable_->window()->activeFocusItem());
        });
    }
    // Runs also when the flickable is cleared, so the old window's focus connection is dropped
    // then too.
    followWindow();
    emit flickableChanged();
}

void PageKeyboard::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    emit activeChanged();
}

void PageKeyboard::followWindow()
{
    // Only one window's focus signal is followed at a time; disconnecting a connection that was
    // never made does nothing.
    disconnect(focusConnection_);
    QQuickWindow* window = flickable_ ? flickable_->window() : nullptr;
    if (!window)
        return;
    // The window is captured so the handler asks the very window it was connected to.
    focusConnection_ = connect(window, &QQuickWindow::activeFocusItemChanged, this, [this, window] {
        if (active_)
            reveal(window->activeFocusItem());
    });
}

bool PageKeyboard::press(int key, int modifiers)
{
    if (!active_ || !flickable_)
        return false;
    // The keypad flag is stripped so that the arrow and page keys of the numeric keypad act like
    // the main ones.
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Escape && mods == Qt::NoModifier) || (key == Qt::Key_Left && mods == Qt::AltModifier)) {
        emit back();
        return true;
    }
    // A screen less a line keeps one line of overlap, but never less than a line: a viewport of
    // 500 pages by 460, one of 60 by max(40, 20) = 40.
    const double page = std::max(lineStep, viewportHeight() - lineStep);
    std::optional<double> target;
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up:
            target = contentY() - lineStep;
            break;
        case Qt::Key_Down:
            target = contentY() + lineStep;
            break;
        case Qt::Key_PageUp:
            target = contentY() - page;
            break;
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            target = contentY() + page;
            break;
        case Qt::Key_Home:
            target = minimumY();
            break;
        case Qt::Key_End:
            target = maximumY();
            break;
        default:
            break;
        }
    } else if (mods == Qt::ShiftModifier && key == Qt::Key_Space) {
        target = contentY() - page;
    }
    // Unhandled keys return false so the caller can pass them on.
    if (!target)
        return false;
    scrollTo(*target);
    return true;
}

void PageKeyboard::reveal(QQuickItem* item)
{
    if (!flickable_ || !item)
        return;
    // The content item is read through the property system; only its descendants can be scrolled
    // to.
    auto* content = flickable_->property("contentItem").value<QQuickItem*>();
    // The content itself and items outside it are left where they are.
    if (!content || item == content || !isWithin(item, content))
        return;
    // Layouts place their children when polished, normally just before a frame; a freshly
    // made item is placed now, outermost first, so that its position is final.
    std::vector<QQuickItem*> chain;
    // Collects the item and its ancestors up to, but not including, the content item.
    for (QQuickItem* step = item; step && step != content; step = step->parentItem())
        chain.push_back(step);
    for (auto step = chain.rbegin(); step != chain.rend(); ++step)
        (*step)->ensurePolished();

    // Maps the item's own rectangle into content coordinates, the space contentY measures.
    const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const double top = box.top() - revealMargin;
    const double bottom = box.bottom() + revealMargin;
    const double shownTop = contentY();
    // With revealMargin 12, an item spanning 300 to 340 in a viewport of height 200 at contentY 0
    // gives bottom 352 beyond 200, so contentY becomes 352 - 200 = 152.
    const double shownBottom = shownTop + viewportHeight();
    // Taller than the page: its top shows.
    if (top < shownTop || bottom - top > viewportHeight())
        scrollTo(top);
    else if (bottom > shownBottom)
        scrollTo(bottom - viewportHeight());
}

void PageKeyboard::scrollTo(double y)
{
    // The upper bound is raised to minimumY so that content shorter than the viewport, where
    // maximumY falls below minimumY, pins to the top instead of handing std::clamp an inverted
    // range.
    flickable_->setProperty("contentY", std::clamp(y, minimumY(), std::max(minimumY(), maximumY())));
}

double PageKeyboard::contentY() const
{
    return flickable_->property("contentY").toDouble();
}

double PageKeyboard::viewportHeight() const
{
    return flickable_->height();
}

double PageKeyboard::minimumY() const
{
    // The top end lies at originY less the top margin, so the margin above the content can be
    // scrolled into.
    return flickable_->property("originY").toDouble() - flickable_->property("topMargin").toDouble();
}

double PageKeyboard::maximumY() const
{
    // The bottom end puts the content's end plus the bottom margin at the viewport's bottom:
    // originY 0, contentHeight 1000, height 400 and bottomMargin 20 give 620.
    return flickable_->property("originY").toDouble() + flickable_->property("contentHeight").toDouble() -
           viewportHeight() + flickable_->property("bottomMargin").toDouble();
}

} // namespace screens
