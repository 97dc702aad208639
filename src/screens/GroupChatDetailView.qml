import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Murmurex.Screens

// The screen of one group chat, pushed on the chat list's stack: a title bar over a
// scrolling page that shows exactly one of loading, error, empty or the content.
//
// Participant links: a section asks the model for the participant screen's model
// (viewModel.participantDetailForHandle(handleId) or participantDetailForStats(index))
// and hands it to showParticipant(detail), which pushes the participant screen; a null
// model (nothing known about that participant) opens nothing.
ColumnLayout {
    id: root
    required property var viewModel
    property string backGlyph
    signal back
    // The page has left the stack for good.
    signal closed
    // The height that shows the whole page without scrolling.
    readonly property real fullHeight: bar.implicitHeight + scroller.contentHeight

    function showParticipant(detail) {
        const stack = root.StackView.view
        if (!detail || !stack)
            return
        const page = stack.push(participantPage, { viewModel: detail, backGlyph: root.backGlyph })
        page.back.connect(() => stack.pop())
    }

    // The keyboard: Escape and Alt+Left go back, the page keys scroll, and the focus
    // stays in view. Only the page on top of the stack answers.
    focus: true
    PageKeyboard {
        id: keyboard
        flickable: scroller
        active: !root.StackView.view || root.StackView.status === StackView.Active
        onBack: root.back()
    }
    Keys.onPressed: event => {
        event.accepted = keyboard.press(event.key, event.modifiers)
    }

    // The page itself has the focus when it appears, so that its keys work. Coming back
    // from a participant, the focus goes to the link that was opened (its section and
    // row, by its focus key): on the back button while the page reloads, then on the
    // same link once the content shows again.
    FocusKeeper {
        scope: root
        mainStop: bar.backButton
        focusMainStopOnAppear: false
        active: !root.StackView.view || root.StackView.status === StackView.Activating
                || root.StackView.status === StackView.Active
    }

    spacing: 0

    // The screen appears each time its page becomes the stack's current item: pushed, or
    // uncovered when the participant screen is popped.
    property bool shown: false
    function appear() {
        if (shown)
            return
        shown = true
        root.viewModel.onAppearAction()
    }
    StackView.onActivating: appear()
    StackView.onActivated: appear()
    StackView.onDeactivating: shown = false
    StackView.onDeactivated: shown = false
    StackView.onRemoved: root.closed()

    NavigationBar {
        id: bar
        Layout.fillWidth: true
        title: root.viewModel.title
        backGlyph: root.backGlyph
        onBackClicked: root.back()
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        color: Theme.color("controlBackground")

        Flickable {
            id: scroller
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: stateContent.height
            ScrollBar.vertical: ScrollBar {}

            Loader {
                id: stateContent
                width: scroller.width
                sourceComponent: {
                    switch (root.viewModel.mainContent) {
                    case "loading":
                        return loadingContent
                    case "error":
                        return errorContent
                    case "empty":
                        return emptyContent
                    default:
                        return mainContent
                    }
                }
            }
        }
    }

    // Loading, error and empty fill the visible page, at least 400 high, centred.
    Component {
        id: loadingContent
        LoadingView {
            height: Math.max(400, scroller.height)
            viewModel: root.viewModel.loadingViewModel
            title: root.viewModel.title
        }
    }

    Component {
        id: errorContent
        Item {
            height: Math.max(400, scroller.height)

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 32)
                spacing: 20

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.viewModel.labels.errorGlyph
                    textFormat: Text.PlainText
                    font: Theme.symbolFont(50)
                    color: Theme.symbolColor("orange")
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.viewModel.labels.errorTitle
                    textFormat: Text.PlainText
                    font: Theme.font("title2", "bold")
                    color: Theme.color("primary")
                }

                Text {
                    Layout.fillWidth: true
                    text: root.viewModel.errorMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.font("body")
                    color: Theme.color("secondary")
                }
            }
        }
    }

    Component {
        id: emptyContent
        ChatListEmptyView {
            height: Math.max(400, scroller.height)
            glyph: root.viewModel.labels.emptyGlyph
            text: root.viewModel.labels.emptyText
        }
    }

    Component {
        id: mainContent
        Item {
            implicitHeight: sections.implicitHeight + 32
            height: implicitHeight

            ColumnLayout {
                id: sections
                y: 16
                width: parent.width
                spacing: 30

                SummaryCard {
                    Layout.fillWidth: true
                    card: root.viewModel.summaryCard
                    onOpenParticipant: index => root.showParticipant(
                        root.viewModel.participantDetailForStats(index))
                }

                MessagesByParticipantSection {
                    Layout.fillWidth: true
                    rows: root.viewModel.participantRows
                    title: root.viewModel.labels.participantsTitle
                    caption: root.viewModel.labels.participantsCaption
                    onParticipantChosen: handleId => root.showParticipant(
                        root.viewModel.participantDetailForHandle(handleId))
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    implicitHeight: 1
                    color: Theme.color("separator")
                }

                Loader {
                    Layout.fillWidth: true
                    active: root.viewModel.hasStatistics
                    visible: active
                    sourceComponent: StatisticsSections {
                        reactionStatistics: root.viewModel.reactionStatistics
                        perfectScores: root.viewModel.perfectScores
                        onOpenParticipant: index => root.showParticipant(
                            root.viewModel.participantDetailForStats(index))
                    }
                }
            }
        }
    }

    Component {
        id: participantPage
        ParticipantDetailView {}
    }
}
