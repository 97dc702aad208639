import QtQuick
import QtQuick.Shapes

// A card's rounded background: a fill and a 1-point outline, each a colour or a
// gradient from the top-leading to the bottom-trailing corner. Drawn as shapes so the
// software renderer draws the gradients too.
Shape {
    id: root
    property real radius: 12
    property color fillStart: "transparent"
    property color fillEnd: fillStart
    property color strokeStart: "transparent"
    property color strokeEnd: strokeStart
    property real strokeWidth: 1

    // An SVG path of a rounded rectangle.
    function roundedRect(x, y, w, h, r) {
        r = Math.max(0, Math.min(r, w / 2, h / 2));
        return "M " + (x + r) + " " + y
            + " L " + (x + w - r) + " " + y + " A " + r + " " + r + " 0 0 1 " + (x + w) + " " + (y + r)
            + " L " + (x + w) + " " + (y + h - r) + " A " + r + " " + r + " 0 0 1 " + (x + w - r) + " " + (y + h)
            + " L " + (x + r) + " " + (y + h) + " A " + r + " " + r + " 0 0 1 " + x + " " + (y + h - r)
            + " L " + x + " " + (y + r) + " A " + r + " " + r + " 0 0 1 " + (x + r) + " " + y + " Z";
    }

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0; y1: 0; x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.fillStart }
            GradientStop { position: 1; color: root.fillEnd }
        }
        PathSvg { path: root.roundedRect(0, 0, root.width, root.height, root.radius) }
    }

    // The outline is the ring between the outer shape and one inset by the stroke width.
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillRule: ShapePath.OddEvenFill
        fillGradient: LinearGradient {
            x1: 0; y1: 0; x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.strokeStart }
            GradientStop { position: 1; color: root.strokeEnd }
        }
        PathSvg {
            path: root.roundedRect(0, 0, root.width, root.height, root.radius) + " "
                + root.roundedRect(root.strokeWidth, root.strokeWidth, root.width - 2 * root.strokeWidth,
                                   root.height - 2 * root.strokeWidth, root.radius - root.strokeWidth)
        }
    }
}
