import QtQuick
import Murmurex.Screens

// The rolling log of the loading screen in a soft blue card.
Rectangle {
    id: root
    required property var messages

    implicitHeight: rows.implicitHeight + 40
    radius: 12
    color: Theme.color("blue", 0.05)
    border.color: Theme.color("blue", 0.1)
    border.width: 1

    Column {
        id: rows
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Repeater {
            model: root.messages
            delegate: AnimatedMessageRow {
                width: rows.width
            }
        }
    }
}
