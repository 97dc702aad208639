import QtQuick
import Murmurex.Screens
import QtQuick.Layouts

// One step of the rolling log; it fades in when it first appears.
Item {
    id: root
    required property string text
    required property string glyph
    required property bool glyphIsEmoji
    required property string iconColor
    required property int fadeInDelay

    implicitHeight: row.implicitHeight + 8
    opacity: 0

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Text {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: root.glyph
            textFormat: Text.PlainText
            font: root.glyphIsEmoji ? Theme.emojiFontAt(24) : Theme.symbolFont(Theme.textSize("title3"))
            color: Theme.color(root.iconColor)
        }

        Text {
            Layout.fillWidth: true
            text: root.text
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            font: Theme.font("body", "medium")
            color: Theme.color("primary")
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    SequentialAnimation {
        running: true
        PauseAnimation {
            duration: root.fadeInDelay
        }
        NumberAnimation {
            target: root
            property: "opacity"
            to: 1
            duration: 300
            easing.type: Easing.OutQuad
        }
    }
}
