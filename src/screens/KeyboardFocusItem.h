#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace screens {

// An item that knows whether its focus came from the keyboard (Tab, Shift+Tab, a
// shortcut) or from the app putting it there as keyboard focus, so that a focus ring
// shows for keyboard users only. A window losing and regaining activation keeps the
// item's last answer. It tells its page's FocusKeeper when it is made, turned on or
// off, shown or hidden, so that a focus that waits for it finds it.
class KeyboardFocusItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)

public:
    explicit KeyboardFocusItem(QQuickItem* parent = nullptr);

    // True while the item has the active focus and got it from the keyboard.
    bool keyboardFocus() const { return keyboardFocus_; }

    // Takes the active focus, as keyboard focus (its ring shown) when ring is true.
    Q_INVOKABLE void takeFocus(bool ring);

signals:
    void keyboardFocusChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    void refreshKeyboardFocus();
    void tellKeeper() const;

    bool fromKeyboard_ = false;
    bool keyboardFocus_ = false;
};

} // namespace screens
