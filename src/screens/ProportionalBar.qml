import QtQuick
import Murmurex.Screens

// A list row's bar: a grey track and, from its leading edge, a fill of `ratio` of its
// width in a gradient from `color` to `color` at 0.7 opacity. Every list of the group
// chat screen draws its bars with it, each in its own colour.
Item {
    id: root
    // Share of the track to fill; anything outside [0, 1] or not a number is kept in range.
    property real ratio: 0
    property color color: Theme.color("blue")

    readonly property real shownRatio: isFinite(ratio) ? Math.max(0, Math.min(1, ratio)) : 0

    implicitHeight: 28

    Rectangle {
        id: track
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 28
        radius: 6
        color: Theme.color("gray", 0.1)
    }

    Rectangle {
        objectName: "barFill"
        anchors.left: track.left
        anchors.verticalCenter: track.verticalCenter
        width: track.width * root.shownRatio
        height: 28
        radius: 6
        visible: width > 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.color }
            GradientStop { position: 1; color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.7) }
        }
    }
}
