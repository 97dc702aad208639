import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Murmurex.Screens

// The chat list screen: a navigation stack whose root shows the Contacts banner over
// exactly one of loading, error, empty or the list. Choosing a chat pushes the chat's
// screen with a model for the row's chat.
Item {
    id: root
    required property var viewModel

    Rectangle {
        anchors.fill: parent
        color: Theme.color("controlBackground")
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: listPage

        // Pages slide in from the trailing edge and back out to it.
        pushEnter: Transition {
            NumberAnimation { property: "x"; from: stack.width; to: 0; duration: 250; easing.type: Easing.OutCubic }
        }
        pushExit: Transition {
            NumberAnimation { property: "x"; from: 0; to: -stack.width / 3; duration: 250; easing.type: Easing.OutCubic }
        }
        popEnter: Transition {
            NumberAnimation { property: "x"; from: -stack.width / 3; to: 0; duration: 250; easing.type: Easing.OutCubic }
        }
        popExit: Transition {
            NumberAnimation { property: "x"; from: 0; to: stack.width; duration: 250; easing.type: Easing.OutCubic }
        }
    }

    // The stack's appear action: every appearance starts a load.
    Component.onCompleted: root.viewModel.handleAppear()

    // Back from System Settings, the banner reads the Contacts authorization again.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                root.viewModel.refreshContactsStatus()
        }
    }

    Component {
        id: listPage

        ColumnLayout {
            id: page
            spacing: 0
            // The keeper gives the focus to the list or the error screen's first button when
            // they appear, and puts it back on the control that had it when that one is
            // turned off or rebuilt, or when the page is back on top after a chat.
            FocusKeeper {
                scope: page
                mainStop: content.item
                active: page.StackView.status === StackView.Active
            }

            NavigationBar {
                Layout.fillWidth: true
                title: root.viewModel.labels.title
                trailingGlyph: root.viewModel.labels.refreshGlyph
                trailingEnabled: root.viewModel.refreshEnabled
                onTrailingClicked: root.viewModel.loadChats()
            }

            ContactsBanner {
                Layout.fillWidth: true
                viewModel: root.viewModel
            }

            Loader {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true
                focus: true
                sourceComponent: {
                    switch (root.viewModel.mainContent) {
                    case "loading":
                        return loadingContent
                    case "error":
                        return errorContent
                    case "empty":
                        return emptyContent
                    default:
                        return listContent
                    }
                }
            }
        }
    }

    Component {
        id: loadingContent
        LoadingView {
            viewModel: root.viewModel.loadingViewModel
            title: root.viewModel.labels.loadingTitle
        }
    }

    Component {
        id: errorContent
        ChatListErrorView {
            viewModel: root.viewModel
        }
    }

    Component {
        id: emptyContent
        ChatListEmptyView {
            glyph: root.viewModel.labels.emptyGlyph
            text: root.viewModel.labels.emptyText
        }
    }

    Component {
        id: listContent
        ChatListView {
            viewModel: root.viewModel
            onChatChosen: chat => {
                const detail = root.viewModel.openChat(chat)
                const page = stack.push(chatPage, {
                    viewModel: detail,
                    backGlyph: root.viewModel.labels.backGlyph
                })
                page.back.connect(() => stack.pop())
                page.closed.connect(() => root.viewModel.closeChat(detail))
            }
        }
    }

    Component {
        id: chatPage
        GroupChatDetailView {}
    }
}
