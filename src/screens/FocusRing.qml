import QtQuick
import Murmurex.Screens

// The ring drawn just outside a control or link while `shown`; it follows the shape
// of what it surrounds through `radius`.
Rectangle {
    property bool shown: false

    anchors.fill: parent
    anchors.margins: -3
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: Theme.color("blue")
    visible: shown
}
