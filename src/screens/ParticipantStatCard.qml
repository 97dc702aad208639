import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// One count of the header card: the number in its colour over a grey label.
Rectangle {
    id: root
    required property var card

    radius: 12
    color: Theme.color(root.card.color, 0.1)
    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 8

        Text {
            Layout.alignment: Qt.AlignHCenter
            property bool accentNumber: true
            text: root.card.value
            textFormat: Text.PlainText
            font: Theme.font("title", "bold")
            color: Theme.color(root.card.color)
        }

        Text {
            Layout.fillWidth: true
            text: root.card.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.font("caption")
            color: Theme.color("secondary")
        }
    }
}
