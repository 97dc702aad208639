import QtQuick
import Murmurex.Screens

// Covers the window while the start-up check runs.
Rectangle {
    id: root
    property string text

    color: Theme.color("windowBackground")

    Column {
        anchors.centerIn: parent
        spacing: 16

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            scale: 1.5
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.text
            textFormat: Text.PlainText
            font: Theme.font("subheadline")
            color: Theme.color("secondary")
        }
    }
}
