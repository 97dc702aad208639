import QtQuick
import Murmurex.Screens

// A plain-style button: a rounded, filled label with an optional leading glyph (or a
// small spinner while busy).
Rectangle {
    id: root
    property string text
    property string glyph
    property font font: Theme.font("body")
    property color foreground: Theme.color("white")
    property bool busy: false
    // Names the button's Tab stop within its page.
    property alias focusKey: stop.focusKey
    signal clicked

    radius: 10
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 24

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 8

        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.busy
            color: root.foreground
            scale: 0.8
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.busy && root.glyph.length > 0
            text: root.glyph
            textFormat: Text.PlainText
            font: Theme.symbolFont(root.font.pixelSize)
            color: root.foreground
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: root.foreground
        }
    }

    // Pressed feedback.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.color("black", 0.12)
        visible: mouse.pressed
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    FocusStop {
        id: stop
        anchors.fill: parent
        radius: root.radius
        onActivated: root.clicked()
    }
}
