import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// One message that drew a reaction from everyone: its text (or a media placeholder),
// its reaction count and its date.
Rectangle {
    id: root
    required property var card
    required property var labels

    radius: 10
    color: Theme.color("yellow", 0.1)
    border.color: Theme.color("yellow", 0.3)
    border.width: 1
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.alignment: Qt.AlignTop
                text: root.labels.perfectScoreGlyph
                textFormat: Text.PlainText
                font: Theme.emojiFont("title2")
            }

            Text {
                objectName: "perfectScoreText"
                visible: root.card.hasText
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: root.card.text
                // Someone else's text: none of it draws outside the item.
                clip: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.font("body")
                color: Theme.color("primary")
            }

            RowLayout {
                visible: !root.card.hasText
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6

                Text {
                    text: root.labels.mediaGlyph
                    textFormat: Text.PlainText
                    font: Theme.emojiFont("body")
                    color: Theme.color("secondary")
                }

                Text {
                    Layout.fillWidth: true
                    text: root.labels.mediaText
                    textFormat: Text.PlainText
                    font: {
                        const italic = Theme.font("body");
                        italic.italic = true;
                        return italic;
                    }
                    color: Theme.color("secondary")
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: root.card.reactionsCaption
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.color("secondary")
            }

            Text {
                text: root.card.date
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.color("secondary")
            }
        }
    }
}
