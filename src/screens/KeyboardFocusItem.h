#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace screens {

// An item that knows whether its focus came from the keyboard (Tab, Shift+Tab, a
// shortcut, or a focus put back as such), so that a focus ring shows for keyboard users
// only. A window losing and regaining activation keeps the item's last answer.
class KeyboardFocusItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)

public:
    explicit KeyboardFocusItem(QQuickItem* parent = nullptr);

    // True while the item has the active focus and got it from the keyboard.
    bool keyboardFocus() const { return keyboardFocus_; }

signals:
    void keyboardFocusChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void update();

    bool fromKeyboard_ = false;
    bool keyboardFocus_ = false;
};

} // namespace screens
