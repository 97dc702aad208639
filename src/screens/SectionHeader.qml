import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// A section's title and the caption under it.
ColumnLayout {
    id: root
    property string title
    property string caption

    spacing: 4

    Text {
        Layout.fillWidth: true
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("title2", "bold")
        color: Theme.color("primary")
    }

    Text {
        Layout.fillWidth: true
        text: root.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("caption")
        color: Theme.color("secondary")
    }
}
