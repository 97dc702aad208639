import QtQuick
import Murmurex.Screens

// Holds the chat list's place in the window until the list itself is built.
Item {
    id: root
    property string title

    Text {
        anchors.centerIn: parent
        text: root.title
        textFormat: Text.PlainText
        font: Theme.font("title2", "bold")
        color: Theme.color("primary")
    }
}
