import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// One chat in the list: its name, "Group Chat", the start of its history, and its
// message count.
Item {
    id: root
    required property var chat
    required property var chatId
    required property string title
    required property string sinceText
    required property string messageCountText
    property string groupChatGlyph
    property string groupChatText
    property string messagesText
    // The row chosen in the list, and whether the list's focus ring is on the row.
    property bool selected: false
    property bool focused: false
    signal clicked

    implicitHeight: row.implicitHeight + 8 + 12

    Rectangle {
        id: background
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        radius: 6
        color: mouse.pressed || (root.selected && root.focused)
               ? Theme.color("blue", 0.15)
               : (mouse.containsMouse ? Theme.color("black", 0.04) : "transparent")

        // Drawn inside the row: rows meet edge to edge, and the list clips at its edges.
        FocusRing {
            shown: root.focused
            radius: background.radius
            outset: 0
        }
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 22
        anchors.rightMargin: 22

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                Layout.fillWidth: true
                text: root.title
                // Someone else's text: none of it draws outside the item.
                clip: true
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                font: Theme.font("headline")
                color: Theme.color("primary")
            }

            Row {
                spacing: 6

                Text {
                    text: root.groupChatGlyph
                    textFormat: Text.PlainText
                    font: Theme.symbolFont(Theme.textSize("caption"))
                    color: Theme.color("blue")
                }

                Text {
                    text: root.groupChatText
                    textFormat: Text.PlainText
                    font: Theme.font("caption")
                    color: Theme.color("secondary")
                }
            }

            Text {
                text: root.sinceText
                textFormat: Text.PlainText
                font: Theme.font("caption2")
                color: Theme.color("secondary")
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            Text {
                Layout.alignment: Qt.AlignRight
                property bool accentNumber: true
                text: root.messageCountText
                textFormat: Text.PlainText
                font: Theme.font("title3", "bold")
                color: Theme.color("blue")
            }

            Text {
                Layout.alignment: Qt.AlignRight
                text: root.messagesText
                textFormat: Text.PlainText
                font: Theme.font("caption2")
                color: Theme.color("secondary")
            }
        }
    }

    // The separator between rows.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        height: 1
        color: Theme.color("separator")
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
