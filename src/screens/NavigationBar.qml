import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The title bar of a screen in the navigation stack: an optional back button, the
// title, and an optional trailing button.
Rectangle {
    id: root
    property string title
    property string backGlyph
    property string trailingGlyph
    property bool trailingEnabled: true
    signal backClicked
    signal trailingClicked

    // The back button, the page's main stop while its content reloads.
    readonly property Item backButton: back

    implicitHeight: 52
    color: Theme.color("windowBackground")

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        ToolbarButton {
            id: back
            objectName: "backButton"
            visible: root.backGlyph.length > 0
            focusKey: "back"
            glyph: root.backGlyph
            onClicked: root.backClicked()
        }

        Text {
            Layout.fillWidth: true
            text: root.title
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.font("title3", "bold")
            color: Theme.color("primary")
        }

        ToolbarButton {
            objectName: "trailingButton"
            visible: root.trailingGlyph.length > 0
            focusKey: "trailing"
            glyph: root.trailingGlyph
            enabled: root.trailingEnabled
            onClicked: root.trailingClicked()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.color("separator")
    }
}
