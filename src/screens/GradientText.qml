import QtQuick
import QtQuick.Shapes

// One line of text filled with a leading-to-trailing gradient, drawn as a shape (the
// software renderer draws no shader effects).
Item {
    id: root
    property string text
    property font font
    property color startColor
    property color endColor

    implicitWidth: metrics.advanceWidth
    implicitHeight: fontMetrics.height

    TextMetrics {
        id: metrics
        font: root.font
        text: root.text
    }

    FontMetrics {
        id: fontMetrics
        font: root.font
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: root.width; y2: 0
                GradientStop { position: 0; color: root.startColor }
                GradientStop { position: 1; color: root.endColor }
            }
            PathText {
                x: 0
                y: 0
                font: root.font
                text: root.text
            }
        }
    }
}
