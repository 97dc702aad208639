import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The card at the top of the group chat screen: the chat's name and total, the stat
// pills, the daily rate, the active period, and the activity and award cards, each of
// which opens its participant. Every value comes from the model's summary card.
Item {
    id: root
    required property var card
    // Asks the screen to open the participant screen for an entry of the statistics.
    signal openParticipant(int participantIndex)

    readonly property int outerMargin: 16

    implicitHeight: stack.implicitHeight + 28 * 2

    RoundedPanel {
        anchors.fill: parent
        anchors.leftMargin: root.outerMargin
        anchors.rightMargin: root.outerMargin
        radius: 20
        fillStart: Theme.color("blue", 0.08)
        fillEnd: Theme.color("purple", 0.08)
        strokeStart: Theme.color("blue", 0.2)
        strokeEnd: Theme.color("purple", 0.2)
    }

    ColumnLayout {
        id: stack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 28
        anchors.leftMargin: root.outerMargin + 24
        anchors.rightMargin: root.outerMargin + 24
        spacing: 20

        Text {
            objectName: "summaryTitle"
            Layout.fillWidth: true
            topPadding: 8
            horizontalAlignment: Text.AlignHCenter
            text: root.card.title
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.font("summaryTitle")
            color: Theme.color("primary")
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 8
                spacing: 8

                GradientText {
                    objectName: "totalMessages"
                    Layout.alignment: Qt.AlignHCenter
                    text: root.card.totalMessages
                    font: Theme.font("summaryTotal")
                    startColor: Theme.color("blue")
                    endColor: Theme.color("purple")
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.card.totalMessagesLabel
                    textFormat: Text.PlainText
                    font: Theme.font("subheadline", "medium")
                    color: Theme.color("secondary")
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Repeater {
                    model: root.card.pills

                    Rectangle {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: pill.implicitHeight + 2 * 14
                        radius: 10
                        color: modelData.fill
                        border.color: modelData.stroke
                        border.width: 1

                        ColumnLayout {
                            id: pill
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            spacing: 6

                            Text {
                                Layout.alignment: Qt.AlignHCenter
                                property bool accentNumber: true
                                text: modelData.value
                                textFormat: Text.PlainText
                                font: Theme.font("pillNumber")
                                color: modelData.color
                            }

                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData.label
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Theme.font("caption2", "medium")
                                color: Theme.color("secondary")
                            }
                        }
                    }
                }
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                visible: root.card.showsDailyRate
                spacing: 6

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.dailyRateGlyph
                    textFormat: Text.PlainText
                    font: Theme.emojiFont("caption")
                    color: root.card.dailyRateGlyphColor
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.dailyRate
                    textFormat: Text.PlainText
                    font: Theme.font("caption", "medium")
                    color: Theme.color("secondary")
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Theme.color("separator")
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.card.activePeriodLabel
                    textFormat: Text.PlainText
                    font: Theme.font("caption", "semibold")
                    color: Theme.color("secondary")
                }

                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: root.card.activePeriod
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font("subheadline", "medium")
                    color: Theme.color("primary")
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: root.card.showsActivityCards && root.card.activityCards.length > 0
                spacing: 12

                Repeater {
                    model: root.card.activityCards

                    SummaryParticipantCard {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        card: modelData
                        focusKey: "activity/" + index
                        onClicked: root.openParticipant(modelData.participantIndex)
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: root.card.awardRows.length > 0
                spacing: 12

                Repeater {
                    model: root.card.awardRows

                    RowLayout {
                        id: awardRow
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        visible: modelData.length > 0
                        spacing: 12

                        Repeater {
                            model: awardRow.modelData

                            SummaryParticipantCard {
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                award: true
                                card: modelData
                                focusKey: "awards/" + awardRow.index + "/" + index
                                onClicked: root.openParticipant(modelData.participantIndex)
                            }
                        }
                    }
                }
            }
        }
    }
}
