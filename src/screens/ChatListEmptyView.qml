import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// No group chats to show.
Item {
    id: root
    property string glyph
    property string text

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 20

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.glyph
            textFormat: Text.PlainText
            font: Theme.symbolFont(50)
            color: Theme.color("gray")
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.text
            textFormat: Text.PlainText
            font: Theme.font("title2")
            color: Theme.color("primary")
        }
    }
}
