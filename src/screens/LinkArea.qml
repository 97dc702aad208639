import QtQuick
import Murmurex.Screens

// The clickable area of a link: a click, or Return, Enter or Space on its Tab stop,
// activates it. A click gives the stop the focus without a ring, so that a page coming
// back finds the focus on the link that was opened.
MouseArea {
    id: root
    property alias focusKey: stop.focusKey
    property alias radius: stop.radius
    signal activated

    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    onClicked: {
        stop.forceActiveFocus(Qt.MouseFocusReason)
        root.activated()
    }

    FocusStop {
        id: stop
        anchors.fill: parent
        radius: 8
        onActivated: root.activated()
    }
}
