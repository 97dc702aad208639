import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// "Messages by Participant": every participant with their message count and a bar of
// their share of the busiest one's, busiest first. A row whose participant has reaction
// statistics opens the participant screen; the others are plain.
Item {
    id: root
    // Rows from the model: name, countText, ratio, handleId, isLink.
    required property var rows
    required property string title
    required property string caption
    signal participantChosen(var handleId)

    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        y: 16
        width: parent.width
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 4

            Text {
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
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

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8

            Repeater {
                model: root.rows

                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index

                    Layout.fillWidth: true
                    implicitHeight: cells.implicitHeight + 16
                    radius: 8
                    color: Theme.color("blue", 0.05)
                    opacity: link.pressed ? 0.7 : 1

                    RowLayout {
                        id: cells
                        anchors.fill: parent
                        anchors.topMargin: 8
                        anchors.bottomMargin: 8
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 12

                        Text {
                            Layout.preferredWidth: 120
                            Layout.maximumWidth: 120
                            text: row.modelData.name
                            // Someone else's text: none of it draws outside the item.
                            clip: true
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.font("subheadline", "medium")
                            color: Theme.color("primary")
                        }

                        ProportionalBar {
                            Layout.fillWidth: true
                            ratio: row.modelData.ratio
                            color: Theme.color("blue")
                        }

                        Text {
                            Layout.preferredWidth: 70
                            Layout.maximumWidth: 70
                            horizontalAlignment: Text.AlignRight
                            property bool accentNumber: true
                            text: row.modelData.countText
                            textFormat: Text.PlainText
                            font: Theme.font("subheadline", "bold")
                            color: Theme.color("blue")
                        }
                    }

                    LinkArea {
                        id: link
                        objectName: "participantLink"
                        anchors.fill: parent
                        enabled: row.modelData.isLink
                        visible: enabled
                        radius: row.radius
                        focusKey: "participants/" + row.index
                        onActivated: root.participantChosen(row.modelData.handleId)
                    }
                }
            }
        }
    }
}
