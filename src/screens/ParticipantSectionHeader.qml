import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// A section's bold title over its grey caption, inset from the page's edges.
ColumnLayout {
    id: root
    property string title
    property string caption

    spacing: 4
    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16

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
        // Someone else's text: none of it draws outside the item.
        clip: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("caption")
        color: Theme.color("secondary")
    }
}
