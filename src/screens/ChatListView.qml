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

    ScrollBar.vertical: ScrollBar {}

    delegate: ChatRow {
        width: root.width
        groupChatGlyph: root.viewModel.labels.groupChatGlyph
        groupChatText: root.viewModel.labels.groupChat
        messagesText: root.viewModel.labels.messages
        onClicked: root.chatChosen(chat, title)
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
