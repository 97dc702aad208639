import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The onboarding flow: progress capsules, the four pages (one visible at a time),
// and the Back and primary buttons.
Item {
    id: root
    required property var viewModel

    // The appear action: look at the Contacts authorization once.
    Component.onCompleted: root.viewModel.refreshContactsStatus()

    // The focus starts on the primary button, or on the page's first button while the
    // primary one is off, and comes back to a button that was off once it is on again.
    FocusKeeper {
        scope: root
        mainStop: primaryButton.enabled ? primaryButton : pages
    }

    ColumnLayout {
        width: 600
        height: 650
        anchors.centerIn: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.topMargin: 20
            spacing: 8

            Repeater {
                model: root.viewModel.pages
                delegate: Rectangle {
                    required property string capsuleColor
                    required property double capsuleOpacity
                    Layout.fillWidth: true
                    Layout.preferredHeight: 4
                    radius: 2
                    color: Theme.color(capsuleColor, capsuleOpacity)
                    Behavior on color {
                        ColorAnimation {
                            duration: 350
                            easing.type: Easing.InOutQuad
                        }
                    }
                }
            }
        }

        Item {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                model: root.viewModel.pages
                delegate: OnboardingPage {
                    width: parent.width
                    height: parent.height
                    viewModel: root.viewModel
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.bottomMargin: 40
            spacing: 16

            FilledButton {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                visible: root.viewModel.showsBackButton
                focusKey: "back"
                text: root.viewModel.labels.back
                font: Theme.font("body")
                foreground: Theme.color("primary")
                color: Theme.color("gray", 0.2)
                radius: 12
                onClicked: root.viewModel.goBack()
            }

            FilledButton {
                id: primaryButton
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                focusKey: "primary"
                text: root.viewModel.primaryButtonTitle
                font: Theme.font("body", "semibold")
                color: Theme.fillColor(root.viewModel.primaryButtonColor)
                opacity: root.viewModel.primaryButtonOpacity
                enabled: root.viewModel.primaryButtonEnabled
                radius: 12
                onClicked: root.viewModel.nextStep()
            }
        }
    }
}
