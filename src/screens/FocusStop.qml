import QtQuick
import Murmurex.Screens

// A stop of the Tab chain laid over a control or link (fill it): Tab and Shift+Tab
// reach it in the order of the item tree, Return, Enter and Space activate it, and a
// ring shows around it while the keyboard put the focus there. It follows its parent's
// enabled and visible state, so a control that is off is no stop. `focusKey` names the
// stop within its page, so that the page can put the focus back on it after the page is
// rebuilt.
KeyboardFocusItem {
    id: root
    property string focusKey
    property alias radius: ring.radius
    signal activated

    objectName: "focusStop"
    activeFocusOnTab: true

    Keys.onPressed: event => {
        const activates = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            || (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier)
        if (!activates)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            root.activated()
    }

    FocusRing {
        id: ring
        shown: root.keyboardFocus
    }
}
