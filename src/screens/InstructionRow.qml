import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// A numbered step: the number in a coloured circle, then the text.
RowLayout {
    id: root
    required property string number
    required property string text
    required property string tint

    spacing: 16

    Rectangle {
        Layout.preferredWidth: 32
        Layout.preferredHeight: 32
        radius: 16
        color: Theme.fillColor(root.tint)

        Text {
            anchors.centerIn: parent
            text: root.number
            textFormat: Text.PlainText
            font: Theme.font("headline")
            color: Theme.color("white")
        }
    }

    Text {
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("body")
        color: Theme.color("primary")
    }
}
