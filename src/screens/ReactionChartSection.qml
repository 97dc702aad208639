import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// Reactions received or sent by type: a bar chart on a tinted card, or one grey line
// when there is nothing to chart.
ColumnLayout {
    id: root
    required property var section

    spacing: 16

    ParticipantSectionHeader {
        title: root.section.title
        caption: root.section.subtitle
    }

    Text {
        visible: root.section.isEmpty
        Layout.fillWidth: true
        Layout.margins: 16
        horizontalAlignment: Text.AlignHCenter
        text: root.section.emptyText
        textFormat: Text.PlainText
        font: Theme.font("subheadline")
        color: Theme.color("secondary")
    }

    Rectangle {
        visible: !root.section.isEmpty
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: chart.implicitHeight + 32
        radius: 12
        color: Theme.color(root.section.tint, 0.1)

        ReactionBarChart {
            id: chart
            anchors.fill: parent
            anchors.margins: 16
            bars: root.section.bars
            ticks: root.section.ticks
            frameHeight: root.section.frameHeight
        }
    }
}
