#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace screens {

// The keyboard of a page pushed on a navigation stack: Escape and Alt+Left ask to go
// back, the page keys scroll its flickable (Up/Down by a line, Page Up/Page Down and
// Shift+Space/Space by a screen less a line, Home/End to either end), and the item with
// the active focus is scrolled into view whenever the focus moves within the page or the
// page gets shorter.
// The page hands it the keys that none of its controls took; only the page on top of
// the stack is `active`.
class PageKeyboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    // A line's step, and the room kept around a focused item brought into view.
    static constexpr double lineStep = 40.0;
    static constexpr double revealMargin = 12.0;

    explicit PageKeyboard(QObject* parent = nullptr);

    QQuickItem* flickable() const { return flickable_; }
    void setFlickable(QQuickItem* flickable);
    bool active() const { return active_; }
    void setActive(bool active);

    // Handles one key press; true when the page took it.
    Q_INVOKABLE bool press(int key, int modifiers);
    // Scrolls the flickable so that the item (one of its content's descendants) shows.
    Q_INVOKABLE void reveal(QQuickItem* item);

signals:
    void flickableChanged();
    void activeChanged();
    // Escape or Alt+Left on the page.
    void back();

private:
    void followWindow();
    void scrollTo(double contentY);
    double contentY() const;
    double minimumY() const;
    double maximumY() const;
    double viewportHeight() const;

    QPointer<QQuickItem> flickable_;
    bool active_ = true;
    QMetaObject::Connection focusConnection_;
};

} // namespace screens
