import QtQuick
import QtQuick.Controls
import Murmurex.Screens

// The rows of the chat list and, while a further page loads, its footer. Rows are
// made only as they come into view, and each tells the model when it appears.
ListView {
    id: root
    required property var viewModel
    signal chatChosen(var chat, string title)

    clip: true
    // No rows made ahead of the viewport: a row that is made is a row that appears.
    cacheBuffer: 0
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 8
    bottomMargin: 8
    model: root.viewModel.chats

    // The keyboard, as a desktop list takes it: the arrows, Home and End choose a row
    // (the first press of an arrow chooses the first row), Return opens it, or the
    // first row when none is chosen yet. Until a row is chosen, the focus ring waits on
    // the first row.
    focus: true
    // One stop of the Tab chain, however many rows.
    activeFocusOnTab: true
    property string focusKey: "chats"
    keyNavigationEnabled: false
    currentIndex: -1
    Keys.onUpPressed: root.choose(Math.max(root.currentIndex - 1, 0))
    Keys.onDownPressed: root.choose(root.currentIndex + 1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home) {
            root.choose(0)
            event.accepted = true
        } else if (event.key === Qt.Key_End) {
            root.choose(root.count - 1)
            event.accepted = true
        }
    }
    Keys.onReturnPressed: root.openCurrent()
    Keys.onEnterPressed: root.openCurrent()

    function choose(index) {
        if (root.count === 0)
            return
        root.currentIndex = Math.max(0, Math.min(index, root.count - 1))
        root.positionViewAtIndex(root.currentIndex, ListView.Contain)
    }

    function openCurrent() {
        if (root.currentIndex < 0)
            root.choose(0)
        if (root.currentItem)
            root.chatChosen(root.currentItem.chat, root.currentItem.title)
    }

    ScrollBar.vertical: ScrollBar {}

    delegate: ChatRow {
        required property int index
        width: root.width
        groupChatGlyph: root.viewModel.labels.groupChatGlyph
        groupChatText: root.viewModel.labels.groupChat
        messagesText: root.viewModel.labels.messages
        selected: ListView.isCurrentItem
        focused: root.activeFocus && (ListView.isCurrentItem || (root.currentIndex < 0 && index === 0))
        onClicked: {
            root.currentIndex = index
            root.forceActiveFocus()
            root.chatChosen(chat, title)
        }
        Component.onCompleted: root.viewModel.rowAppeared(chatId)
    }

    footer: Item {
        width: root.width
        height: root.viewModel.isLoadingMore ? 44 : 0
        visible: root.viewModel.isLoadingMore

        Row {
            anchors.centerIn: parent
            spacing: 8

            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                running: root.viewModel.isLoadingMore
                scale: 0.7
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.labels.loadingMore
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.color("secondary")
            }
        }
    }
}
