import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// Stands where a chosen chat's own screen goes: it takes the chat as that screen will
// and shows its name under a bar with the way back.
ColumnLayout {
    id: root
    required property var chatWithCount
    required property string title
    property string backGlyph
    signal back

    spacing: 0

    NavigationBar {
        Layout.fillWidth: true
        title: root.title
        backGlyph: root.backGlyph
        onBackClicked: root.back()
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        color: Theme.color("controlBackground")

        Text {
            anchors.centerIn: parent
            text: root.title
            textFormat: Text.PlainText
            font: Theme.font("title2", "bold")
            color: Theme.color("primary")
        }
    }
}
