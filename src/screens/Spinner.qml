import QtQuick
import Murmurex.Screens

// An indeterminate activity indicator in the desktop's style: twelve spokes, one
// of them bright, turning in steps.
Item {
    id: root
    property color color: Theme.color("gray")
    property bool running: true

    implicitWidth: 24
    implicitHeight: 24

    Item {
        id: wheel
        anchors.fill: parent

        Repeater {
            model: 12
            delegate: Item {
                required property int index
                width: wheel.width
                height: wheel.height
                rotation: index * 30

                Rectangle {
                    x: (parent.width - width) / 2
                    y: 0
                    width: parent.width / 10
                    height: parent.height * 0.28
                    radius: width / 2
                    color: root.color
                    opacity: 1 - (index / 12) * 0.85
                }
            }
        }

        RotationAnimator on rotation {
            running: root.running && root.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
