import QtQuick
import Murmurex.Screens

// Horizontal bars of reaction counts: names on the left, one row per bar with its emoji
// and count after it, and a count axis below with a grid line at each tick. The whole
// chart, axis labels included, fills the frame height the model gives (50 per bar).
// Lengths and ticks come from the model as fractions of the axis.
Item {
    id: root
    required property var bars
    required property var ticks
    required property int frameHeight

    // What the axis labels leave of the frame for the rows.
    readonly property real plotHeight: Math.max(0, root.frameHeight - axisLabels.height - 4)
    readonly property real rowHeight: root.bars.length > 0 ? root.plotHeight / root.bars.length : 0
    readonly property real barThickness: Math.min(30, root.rowHeight * 0.8)
    readonly property int gap: 8
    readonly property real labelWidth: {
        let widest = 0;
        for (const bar of root.bars)
            widest = Math.max(widest, labelMetrics.advanceWidth(bar.name));
        return Math.ceil(widest);
    }
    // Room for the widest annotation, so the longest bar's stays inside.
    readonly property real annotationWidth: {
        let widest = 0;
        for (const bar of root.bars)
            widest = Math.max(widest, emojiMetrics.advanceWidth(bar.emoji) + 4 + countMetrics.advanceWidth(bar.annotation));
        return Math.ceil(widest) + root.gap;
    }
    readonly property real plotX: root.labelWidth + root.gap
    readonly property real plotWidth: Math.max(0, root.width - root.plotX - root.annotationWidth)

    implicitHeight: root.frameHeight

    FontMetrics {
        id: labelMetrics
        font: Theme.font("caption")
    }
    FontMetrics {
        id: emojiMetrics
        font: Theme.emojiFont("body")
    }
    FontMetrics {
        id: countMetrics
        font: Theme.font("caption")
    }

    Repeater {
        model: root.ticks

        Rectangle {
            required property var modelData
            x: root.plotX + modelData.position * root.plotWidth
            width: 1
            height: root.plotHeight
            color: Theme.color("separator")
        }
    }

    Repeater {
        model: root.bars

        Item {
            id: row
            required property var modelData
            required property int index
            y: index * root.rowHeight
            width: root.width
            height: root.rowHeight

            Text {
                width: root.labelWidth
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: row.modelData.name
                textFormat: Text.PlainText
                font: labelMetrics.font
                color: Theme.color("secondary")
            }

            Rectangle {
                id: bar
                x: root.plotX
                anchors.verticalCenter: parent.verticalCenter
                width: row.modelData.length * root.plotWidth
                height: root.barThickness
                color: Theme.color(row.modelData.color)
            }

            Row {
                x: bar.x + bar.width + 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.emoji
                    textFormat: Text.PlainText
                    font: emojiMetrics.font
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.annotation
                    textFormat: Text.PlainText
                    font: countMetrics.font
                    color: Theme.color("secondary")
                }
            }
        }
    }

    Item {
        id: axisLabels
        y: root.plotHeight + 4
        width: root.width
        // A Text is as tall as its line, leading included.
        height: Math.ceil(axisMetrics.lineSpacing)

        FontMetrics {
            id: axisMetrics
            font: Theme.font("caption2")
        }

        Repeater {
            model: root.ticks

            Text {
                required property var modelData
                x: root.plotX + modelData.position * root.plotWidth - width / 2
                text: modelData.label
                textFormat: Text.PlainText
                font: axisMetrics.font
                color: Theme.color("secondary")
            }
        }
    }
}
