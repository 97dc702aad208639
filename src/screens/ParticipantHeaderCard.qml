import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The person's name, the chat, their three counts and, for someone who wrote, the
// reactions their messages drew on average. The card has the page's own colour, so
// only its shadow sets it apart.
Item {
    id: root
    required property var overview
    required property string averageLabel

    implicitHeight: column.implicitHeight + 48

    SoftShadow {
        anchors.fill: card
        radius: card.radius
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 16
        color: Theme.color("controlBackground")
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 20

        Text {
            objectName: "participantName"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: root.overview.name
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.font("heroTitle")
            color: Theme.color("primary")
        }

        Text {
            Layout.fillWidth: true
            text: root.overview.chatLine
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.font("title3")
            color: Theme.color("secondary")
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 16

            Repeater {
                model: root.overview.statCards

                ParticipantStatCard {
                    required property var modelData
                    card: modelData
                    Layout.fillWidth: true
                    // Equal shares of the row, whatever the texts' widths.
                    Layout.preferredWidth: 1
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            visible: root.overview.showsAverage
            spacing: 4

            Text {
                Layout.alignment: Qt.AlignHCenter
                property bool accentNumber: true
                text: root.overview.averageText
                textFormat: Text.PlainText
                font: Theme.font("statNumber")
                color: Theme.color("purple")
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: root.averageLabel
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.color("secondary")
            }
        }
    }
}
