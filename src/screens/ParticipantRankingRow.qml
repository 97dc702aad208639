import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// One measure: its icon, title and "Rank r of n", and the medal the rank earns.
Rectangle {
    id: root
    required property var row

    radius: 12
    color: Theme.color(root.row.color, 0.1)
    border.color: Theme.color(root.row.color, 0.3)
    border.width: 1
    implicitHeight: content.implicitHeight + 32

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Text {
            text: root.row.icon
            textFormat: Text.PlainText
            font: Theme.emojiFont("title")
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                Layout.fillWidth: true
                text: root.row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("subheadline", "semibold")
                color: Theme.color("primary")
            }

            Text {
                Layout.fillWidth: true
                text: root.row.caption
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("caption")
                color: Theme.color("secondary")
            }
        }

        Text {
            text: root.row.medal
            textFormat: Text.PlainText
            font: Theme.emojiFont("medal")
        }
    }
}
