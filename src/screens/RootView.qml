import QtQuick
import Murmurex.Screens

// The window's content: the chat list, the onboarding flow and the start-up check,
// bottom to top, each present only while the app's state says so.
Item {
    id: root
    // The application's state: showOnboarding, isCheckingPermissions,
    // hasCompletedOnboarding, the chat list and onboarding models and the texts of
    // this view.
    required property var app

    Rectangle {
        anchors.fill: parent
        color: Theme.color("windowBackground")
    }

    FadingLayer {
        anchors.fill: parent
        shown: root.app.hasCompletedOnboarding
        content: Component {
            ContentView {
                viewModel: root.app.chatList
            }
        }
    }

    FadingLayer {
        anchors.fill: parent
        shown: root.app.showOnboarding
        content: Component {
            Rectangle {
                color: Theme.color("windowBackground")
                OnboardingView {
                    anchors.fill: parent
                    viewModel: root.app.onboarding
                }
            }
        }
    }

    CheckingOverlay {
        anchors.fill: parent
        visible: root.app.isCheckingPermissions
        text: root.app.checkingText
    }
}
