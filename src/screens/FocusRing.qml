import QtQuick
import Murmurex.Screens

// The ring drawn around its parent, a control or link, while `shown`: a dark line with
// a light line along each side, so that one of its tones stands out from whatever it
// sits on, a light page, card, tint or chosen row, or a dark fill such as the orange
// banner. It follows the shape of what it surrounds through `radius`.
Item {
    id: root
    property bool shown: false
    // The corner radius of the parent.
    property real radius: 6
    // How far the ring reaches outside its parent; 0 draws it just inside, for a parent
    // whose edges nothing may cross.
    property real outset: 4
    // Light, dark, dark, light: the width of the whole ring.
    readonly property int thickness: 4

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -root.outset
    visible: root.shown

    // One line of the ring, `inset` in from the ring's outer edge, its corners
    // concentric with the parent's.
    component Line: Rectangle {
        property real inset
        anchors.fill: parent
        anchors.margins: inset
        radius: Math.max(0, root.radius + root.outset - inset)
        color: "transparent"
    }

    Line {
        inset: 0
        border.width: 1
        border.color: Theme.focusRingEdgeColor()
    }

    Line {
        inset: 1
        border.width: 2
        border.color: Theme.focusRingColor()
    }

    Line {
        inset: 3
        border.width: 1
        border.color: Theme.focusRingEdgeColor()
    }
}
