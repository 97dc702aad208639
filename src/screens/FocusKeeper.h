#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace screens {

// Gives the keyboard focus of one page a home. It follows the page's Tab stops (items
// with activeFocusOnTab and a `focusKey`) and remembers the last one that had the focus,
// by its key, with whether its ring showed. The focus is on a stop when the focused item
// is that stop or lies below it: the focused item counts as the nearest usable stop at or
// above it within the page, so a stop that is a focus scope and hands its focus to a
// child (a list to its current row) keeps it. When that stop is disabled, hidden or
// destroyed, the focus goes back, with the ring it had:
//  1. to a stop of the same key, as soon as one is there and enabled again (a button
//     that is off while its work runs, a screen rebuilt by a retry); this wins, also
//     over a place taken in the meantime;
//  2. meanwhile, to the page's main stop (the first usable stop within `mainStop`).
// A page that appears with nothing focused gives its main stop the focus, with a ring,
// or, when `focusMainStopOnAppear` is false, takes the focus itself so that its keys
// work. Coming back to the top of a stack, the page restores its last stop the same way.
// A Tab, Shift+Tab or click of the user ends any wait for a stop to come back.
class FocusKeeper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QQuickItem* mainStop READ mainStop WRITE setMainStop NOTIFY mainStopChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool focusMainStopOnAppear READ focusMainStopOnAppear WRITE setFocusMainStopOnAppear NOTIFY
                   focusMainStopOnAppearChanged)

public:
    explicit FocusKeeper(QObject* parent = nullptr);
    ~FocusKeeper() override;

    QQuickItem* scope() const { return scope_; }
    void setScope(QQuickItem* scope);
    QQuickItem* mainStop() const { return mainStop_; }
    void setMainStop(QQuickItem* mainStop);
    bool active() const { return active_; }
    void setActive(bool active);
    bool focusMainStopOnAppear() const { return focusMainStopOnAppear_; }
    void setFocusMainStopOnAppear(bool focusMainStopOnAppear);

    // The keeper of the page the item lies in: the nearest ancestor's; null when none.
    static FocusKeeper* of(const QQuickItem* item);
    // A stop of the page changed (made, enabled, disabled, shown or hidden): the focus is
    // looked at again on the next turn of the event loop.
    void stopChanged();

    // Whether the item is a Tab stop that can take the focus now.
    static bool isUsableStop(const QQuickItem* item);

signals:
    void scopeChanged();
    void mainStopChanged();
    void activeChanged();
    void focusMainStopOnAppearChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();
    void focusMoved();
    void scheduleSettle();
    void settle();
    // The nearest usable stop at or above the focused item within the page; null when
    // there is none or the item lies outside the page.
    QQuickItem* stopHolding(QQuickItem* focused) const;
    void remember(QQuickItem* stop);
    QQuickItem* resolvedMainStop() const;
    QQuickItem* stopWithKey(const QString& key) const;
    void give(QQuickItem* stop, bool ring);

    QPointer<QQuickItem> scope_;
    QPointer<QQuickItem> mainStop_;
    QPointer<QQuickWindow> window_;
    bool active_ = true;
    bool focusMainStopOnAppear_ = true;

    // The last stop of the page that had the focus, its key and whether its ring showed.
    QPointer<QQuickItem> last_;
    QString lastKey_;
    bool lastRing_ = false;
    bool lastHasFocus_ = false;
    // The last stop went away and the focus waits for a stop with its key.
    bool waiting_ = false;
    // The page was uncovered (or shown again) and claims the focus.
    bool reappeared_ = false;
    bool settleQueued_ = false;

    QMetaObject::Connection focusConnection_;
    QMetaObject::Connection ringConnection_;
};

} // namespace screens
