import QtQuick
import Murmurex.Screens

// A soft shadow under a rounded card, drawn as stacked translucent outlines: the
// software renderer draws no blur effects. Anchor it to the card and put it first.
Item {
    id: root
    property real radius: 16
    property real blur: 10
    property real offsetY: 5
    property real strength: 0.05

    Repeater {
        model: Math.round(root.blur)

        Rectangle {
            required property int index
            readonly property real spread: index + 1
            x: -spread
            y: -spread + root.offsetY
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            color: Theme.color("black", root.strength / root.blur)
        }
    }
}
