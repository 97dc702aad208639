import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// An activity card (most active, quietest) or, smaller, an award card of the summary
// card: emoji and title, the participant's name and a count. The whole card is a link.
Item {
    id: root
    required property var card
    // Award cards use the smaller type and padding.
    property bool award: false
    // Names the card's link within its page (see FocusStop).
    property string focusKey
    signal clicked

    readonly property int verticalPadding: award ? 12 : 14
    readonly property int horizontalPadding: award ? 8 : 12

    implicitHeight: content.implicitHeight + 2 * verticalPadding
    implicitWidth: content.implicitWidth + 2 * horizontalPadding

    RoundedPanel {
        anchors.fill: parent
        radius: root.award ? 10 : 12
        fillStart: root.card.gradientStart
        fillEnd: root.card.gradientEnd
        strokeStart: root.card.stroke
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.topMargin: root.verticalPadding
        anchors.bottomMargin: root.verticalPadding
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        spacing: root.award ? 6 : 8

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.emoji
                textFormat: Text.PlainText
                font: Theme.emojiFont(root.award ? "body" : "title3")
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.title
                textFormat: Text.PlainText
                font: Theme.font(root.award ? "caption2" : "caption", "semibold")
                color: Theme.color("secondary")
            }
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.card.name
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.font(root.award ? "subheadline" : "body", "bold")
            color: Theme.color("primary")
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.card.countText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.font(root.award ? "caption2" : "caption")
            color: Theme.color("secondary")
        }
    }

    LinkArea {
        objectName: "participantLink"
        anchors.fill: parent
        radius: root.award ? 10 : 12
        focusKey: root.focusKey
        onActivated: root.clicked()
    }
}
