import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// A titled block of a statistics section on a tinted rounded background; its children
// go under the title. The block keeps 16 points from the section's edges.
Item {
    id: root
    property string title
    property color tint
    property int spacing: 8
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 2 * 16

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        radius: 12
        color: root.tint
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16 + 16
        anchors.topMargin: 16
        spacing: root.spacing

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("headline")
            color: Theme.color("primary")
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
        }
    }
}
