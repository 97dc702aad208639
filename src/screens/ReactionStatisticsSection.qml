import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// "Reaction Statistics": four ranked lists whose rows open their participant, and the
// tiles of the reaction types received. Every value comes from the model's section.
ColumnLayout {
    id: root
    required property var section
    // Asks the screen to open the participant screen for an entry of the statistics.
    signal openParticipant(int participantIndex)

    spacing: 16

    SectionHeader {
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        title: root.section.title
        caption: root.section.caption
    }

    Repeater {
        model: root.section.lists

        TintedBlock {
            id: block
            required property var modelData
            required property int index
            Layout.fillWidth: true
            title: modelData.title
            tint: modelData.background

            Repeater {
                model: block.modelData.rows

                RankedRow {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    focusKey: "reactions/" + block.index + "/" + index
                    name: modelData.name
                    ratio: modelData.ratio
                    value: modelData.value
                    color: block.modelData.color
                    onClicked: root.openParticipant(modelData.participantIndex)
                }
            }
        }
    }

    TintedBlock {
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        title: root.section.breakdownTitle
        tint: Theme.color("blue", 0.1)
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Repeater {
                model: root.section.tiles

                Rectangle {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: tile.implicitHeight + 2 * 16
                    radius: 8
                    color: Theme.color("blue", 0.05)

                    ColumnLayout {
                        id: tile
                        anchors.centerIn: parent
                        spacing: 8

                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: modelData.emoji
                            textFormat: Text.PlainText
                            font: Theme.emojiFont("tileEmoji")
                        }

                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            property bool accentNumber: true
                            text: modelData.count
                            textFormat: Text.PlainText
                            font: Theme.font("title2", "bold")
                            color: Theme.color("blue")
                        }

                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: Theme.font("caption2")
                            color: Theme.color("secondary")
                        }
                    }
                }
            }
        }
    }
}
