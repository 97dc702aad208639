import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Murmurex.Screens

// One participant of one group chat, pushed from the chat's screen: the header card,
// rankings, messages sent, the two reaction charts and, when there are any, the
// person's perfect-score messages, on one scrolling page.
ColumnLayout {
    id: root
    required property var viewModel
    property string backGlyph
    signal back
    // The height that shows the whole page without scrolling.
    readonly property real fullHeight: bar.implicitHeight + page.contentHeight

    spacing: 0

    // The keyboard: Escape and Alt+Left go back, the page keys scroll, and the focus
    // stays in view. Only the page on top of the stack answers.
    focus: true
    PageKeyboard {
        id: keyboard
        flickable: page
        active: !root.StackView.view || root.StackView.status === StackView.Active
        onBack: root.back()
    }
    Keys.onPressed: event => {
        event.accepted = keyboard.press(event.key, event.modifiers)
    }
    // The page itself has the focus when it appears, so that its keys work.
    FocusKeeper {
        scope: root
        mainStop: bar.backButton
        focusMainStopOnAppear: false
        active: !root.StackView.view || root.StackView.status === StackView.Activating
                || root.StackView.status === StackView.Active
    }

    NavigationBar {
        id: bar
        Layout.fillWidth: true
        title: root.viewModel.navigationTitle
        backGlyph: root.backGlyph
        onBackClicked: root.back()
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        color: Theme.color("controlBackground")

        Flickable {
            id: page
            objectName: "page"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: content.implicitHeight + content.y + 30
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: content
                y: 16
                width: page.width
                spacing: 30

                ParticipantHeaderCard {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    overview: root.viewModel.overview
                    averageLabel: root.viewModel.labels.averageLabel
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 16

                    ParticipantSectionHeader {
                        title: root.viewModel.labels.rankingsTitle
                        caption: root.viewModel.rankingsCaption
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 12

                        Repeater {
                            model: root.viewModel.rankingRows

                            ParticipantRankingRow {
                                required property var modelData
                                Layout.fillWidth: true
                                row: modelData
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    implicitHeight: 1
                    color: Theme.color("separator")
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 16

                    ParticipantSectionHeader {
                        title: root.viewModel.labels.messagesTitle
                        caption: root.viewModel.labels.messagesCaption
                    }

                    ParticipantMessageShare {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        messagesSent: root.viewModel.overview.messagesSentText
                        share: root.viewModel.overview.shareText
                        labels: root.viewModel.labels
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    implicitHeight: 1
                    color: Theme.color("separator")
                }

                ReactionChartSection {
                    Layout.fillWidth: true
                    section: root.viewModel.receivedChart
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    implicitHeight: 1
                    color: Theme.color("separator")
                }

                ReactionChartSection {
                    Layout.fillWidth: true
                    section: root.viewModel.sentChart
                }

                Rectangle {
                    objectName: "perfectScoresDivider"
                    visible: !root.viewModel.perfectScores.isEmpty
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    implicitHeight: 1
                    color: Theme.color("separator")
                }

                ColumnLayout {
                    objectName: "perfectScoresSection"
                    visible: !root.viewModel.perfectScores.isEmpty
                    Layout.fillWidth: true
                    spacing: 16

                    ParticipantSectionHeader {
                        title: root.viewModel.labels.perfectScoresTitle
                        caption: root.viewModel.perfectScores.caption
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 12

                        Repeater {
                            model: root.viewModel.perfectScores.cards

                            PerfectScoreMessageCard {
                                required property var modelData
                                Layout.fillWidth: true
                                card: modelData
                                labels: root.viewModel.labels
                            }
                        }
                    }
                }
            }
        }
    }
}
