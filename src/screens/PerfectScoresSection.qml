import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// "🎯 Perfect Scores": the chat's total and rate, each participant's perfect scores,
// and every perfect-score message with its sender, which opens the sender's screen
// when the sender has statistics. Every value comes from the model's section.
ColumnLayout {
    id: root
    required property var section
    // Asks the screen to open the participant screen for an entry of the statistics.
    signal openParticipant(int participantIndex)

    spacing: 20

    SectionHeader {
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        title: root.section.title
        caption: root.section.caption
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 20

        Repeater {
            model: [
                { value: root.section.total, label: root.section.totalLabel },
                { value: root.section.rate, label: root.section.rateLabel }
            ]

            Rectangle {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: summary.implicitHeight + 2 * 30
                radius: 12
                color: Theme.color("orange", 0.1)

                ColumnLayout {
                    id: summary
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        property bool accentNumber: true
                        text: modelData.value
                        textFormat: Text.PlainText
                        font: Theme.font("heroNumber")
                        color: Theme.color("orange")
                    }

                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData.label
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("subheadline")
                        color: Theme.color("secondary")
                    }
                }
            }
        }
    }

    TintedBlock {
        Layout.fillWidth: true
        title: root.section.byParticipantTitle
        tint: Theme.color("orange", 0.1)
        spacing: 12

        Repeater {
            model: root.section.rows

            RankedRow {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                focusKey: "perfectScores/" + index
                name: modelData.name
                ratio: modelData.ratio
                value: modelData.count
                caption: modelData.share
                color: Theme.color("orange")
                onClicked: root.openParticipant(modelData.participantIndex)
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 16
        visible: root.section.messages.length > 0
        spacing: 12

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: root.section.messagesTitle
            textFormat: Text.PlainText
            font: Theme.font("headline")
            color: Theme.color("primary")
        }

        Repeater {
            model: root.section.messages

            Rectangle {
                id: card
                required property var modelData
                required property int index
                readonly property bool senderLinked: modelData.senderIndex >= 0
                Layout.fillWidth: true
                implicitHeight: message.implicitHeight + 2 * 16
                radius: 8
                color: Theme.color("orange", 0.05)

                ColumnLayout {
                    id: message
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true

                        // The name's cell. The link lies over the name as its sibling,
                        // outside the name's clip, which would cut the link's ring.
                        Item {
                            Layout.fillWidth: true
                            implicitWidth: senderName.implicitWidth
                            implicitHeight: senderName.implicitHeight
                            baselineOffset: senderName.baselineOffset

                            Text {
                                id: senderName
                                anchors.fill: parent
                                text: card.modelData.sender
                                // Someone else's text: none of it draws outside the item.
                                clip: true
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: {
                                    const headline = Theme.font("headline");
                                    headline.underline = card.senderLinked;
                                    return headline;
                                }
                                color: card.senderLinked ? Theme.textColor("blue") : Theme.color("primary")
                            }

                            LinkArea {
                                objectName: "participantLink"
                                // The name itself, grown to a comfortable target.
                                width: Math.max(24, Math.min(senderName.width, senderName.contentWidth))
                                height: Math.max(24, senderName.height)
                                y: (senderName.height - height) / 2
                                enabled: card.senderLinked
                                radius: 4
                                focusKey: "senders/" + card.index
                                onActivated: root.openParticipant(card.modelData.senderIndex)
                            }
                        }

                        Text {
                            Layout.alignment: Qt.AlignBaseline
                            property bool accentNumber: true
                            text: card.modelData.reactionCount
                            textFormat: Text.PlainText
                            font: Theme.font("title3", "bold")
                            color: Theme.color("orange")
                        }

                        Text {
                            Layout.alignment: Qt.AlignBaseline
                            text: root.section.reactionsLabel
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: Theme.color("secondary")
                        }
                    }

                    Text {
                        objectName: "messageText"
                        Layout.fillWidth: true
                        visible: card.modelData.hasText
                        text: card.modelData.text
                        // Someone else's text: none of it draws outside the item.
                        clip: true
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font: Theme.font("body")
                        color: Theme.color("primary")
                    }

                    Row {
                        visible: !card.modelData.hasText
                        spacing: 6

                        Text {
                            text: root.section.mediaGlyph
                            textFormat: Text.PlainText
                            font: Theme.emojiFont("body")
                            color: Theme.color("secondary")
                        }

                        Text {
                            text: root.section.mediaText
                            textFormat: Text.PlainText
                            font: {
                                const body = Theme.font("body");
                                body.italic = true;
                                return body;
                            }
                            color: Theme.color("secondary")
                        }
                    }

                    Text {
                        text: card.modelData.date
                        textFormat: Text.PlainText
                        font: Theme.font("caption2")
                        color: Theme.color("secondary")
                    }
                }
            }
        }
    }
}
