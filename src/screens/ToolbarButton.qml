import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// A borderless button showing one symbol; dimmed while disabled.
Rectangle {
    id: root
    property string glyph
    property font font: Theme.symbolFont(18)
    property color tint: Theme.color("primary")
    // Names the button's Tab stop within its page.
    property alias focusKey: stop.focusKey
    signal clicked

    implicitWidth: 36
    implicitHeight: 36
    // Never a smaller target than 24 × 24, whatever size a layout asks for.
    Layout.minimumWidth: 24
    Layout.minimumHeight: 24
    radius: 6
    color: mouse.pressed ? Theme.color("black", 0.12) : (mouse.containsMouse ? Theme.color("black", 0.06) : "transparent")

    Text {
        anchors.centerIn: parent
        text: root.glyph
        textFormat: Text.PlainText
        font: root.font
        color: root.tint
        opacity: root.enabled ? 1 : 0.3
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled
        onClicked: root.clicked()
    }

    FocusStop {
        id: stop
        anchors.fill: parent
        radius: root.radius
        onActivated: root.clicked()
    }
}
