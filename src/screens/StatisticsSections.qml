import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The statistics block of the group chat screen: "Reaction Statistics" and, when the
// chat has perfect-score statistics, a divider and the perfect scores.
ColumnLayout {
    id: root
    required property var reactionStatistics
    // Empty when the chat has no perfect-score statistics.
    required property var perfectScores
    signal openParticipant(int participantIndex)

    spacing: 30

    ReactionStatisticsSection {
        Layout.fillWidth: true
        section: root.reactionStatistics
        onOpenParticipant: index => root.openParticipant(index)
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: 1
        visible: root.reactionStatistics.showsPerfectScores
        color: Theme.color("separator")
    }

    Loader {
        Layout.fillWidth: true
        active: root.reactionStatistics.showsPerfectScores
        visible: active
        sourceComponent: PerfectScoresSection {
            section: root.perfectScores
            onOpenParticipant: index => root.openParticipant(index)
        }
    }
}
