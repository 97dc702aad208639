import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// One participant in a ranked list: the name in a 120-point column, a proportional bar,
// and the value in a 70-point column (with a caption under it when one is given). A
// link when `linked`: clicking anywhere on the row opens the participant.
Item {
    id: root
    property string name
    property real ratio
    property string value
    property string caption
    property color color: Theme.color("blue")
    property bool linked: true
    // Names the row's link within its page (see FocusStop).
    property string focusKey
    signal clicked

    implicitHeight: row.implicitHeight + 2 * 8

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.05)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Text {
            Layout.preferredWidth: 120
            Layout.maximumWidth: 120
            text: root.name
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
            Layout.preferredHeight: 28
            ratio: root.ratio
            color: root.color
        }

        ColumnLayout {
            Layout.preferredWidth: 70
            Layout.maximumWidth: 70
            spacing: 2

            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                property bool accentNumber: true
                text: root.value
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                font: Theme.font("subheadline", "bold")
                color: root.color
            }

            Text {
                Layout.fillWidth: true
                visible: root.caption.length > 0
                horizontalAlignment: Text.AlignRight
                text: root.caption
                textFormat: Text.PlainText
                font: Theme.font("caption2")
                color: Theme.color("secondary")
            }
        }
    }

    LinkArea {
        objectName: "participantLink"
        anchors.fill: parent
        enabled: root.linked
        radius: 8
        focusKey: root.focusKey
        onActivated: root.clicked()
    }
}
