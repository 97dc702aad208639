import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The person's message count beside their share of everyone's messages.
Rectangle {
    id: root
    required property string messagesSent
    required property string share
    required property var labels

    radius: 12
    color: Theme.color("blue", 0.1)
    implicitHeight: content.implicitHeight + 32

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 20

        ColumnLayout {
            spacing: 8

            Text {
                property bool accentNumber: true
                text: root.messagesSent
                textFormat: Text.PlainText
                font: Theme.font("heroNumber")
                color: Theme.color("blue")
            }

            Text {
                text: root.labels.totalMessages
                textFormat: Text.PlainText
                font: Theme.font("subheadline")
                color: Theme.color("secondary")
            }
        }

        Item {
            Layout.fillWidth: true
        }

        ColumnLayout {
            spacing: 8

            Text {
                Layout.alignment: Qt.AlignRight
                property bool accentNumber: true
                text: root.share
                textFormat: Text.PlainText
                font: Theme.font("statNumber")
                color: Theme.color("blue")
            }

            Text {
                Layout.alignment: Qt.AlignRight
                text: root.labels.ofAllMessages
                textFormat: Text.PlainText
                font: Theme.font("subheadline")
                color: Theme.color("secondary")
            }
        }
    }
}
