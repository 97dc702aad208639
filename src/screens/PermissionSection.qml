import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The Full Disk Access page's instructions, its two buttons and the hint after a
// failed check.
ColumnLayout {
    id: root
    required property var viewModel

    spacing: 16

    Repeater {
        model: root.viewModel.instructions
        delegate: InstructionRow {
            required property var modelData
            Layout.fillWidth: true
            number: modelData.number
            text: modelData.text
            tint: modelData.color
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 12

        FilledButton {
            Layout.fillWidth: true
            focusKey: "openSettings"
            glyph: root.viewModel.labels.openSystemSettingsGlyph
            text: root.viewModel.labels.openSystemSettings
            font: Theme.font("headline")
            color: Theme.fillColor("blue")
            onClicked: root.viewModel.openSystemSettings()
        }

        FilledButton {
            Layout.fillWidth: true
            busy: root.viewModel.isCheckingPermissions
            enabled: !root.viewModel.isCheckingPermissions
            focusKey: "checkPermission"
            glyph: root.viewModel.checkButtonGlyph
            text: root.viewModel.checkButtonTitle
            font: Theme.font("body")
            foreground: Theme.color(root.viewModel.checkButtonForeground)
            color: root.viewModel.checkButtonBackgroundOpacity < 1
                   ? Theme.color(root.viewModel.checkButtonBackground, root.viewModel.checkButtonBackgroundOpacity)
                   : Theme.fillColor(root.viewModel.checkButtonBackground)
            onClicked: root.viewModel.checkPermission()
        }

        // The hint keeps its room while hidden, so that the buttons above it stay put
        // under the pointer when it appears.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: hint.implicitHeight + 16
            opacity: root.viewModel.permissionCheckFailed ? 1 : 0
            radius: 8
            color: Theme.color("orange", 0.1)

            RowLayout {
                id: hint
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8

                Text {
                    text: root.viewModel.labels.hintGlyph
                    textFormat: Text.PlainText
                    font: Theme.symbolFont(Theme.textSize("caption"))
                    color: Theme.textColor("orange")
                }

                Text {
                    Layout.fillWidth: true
                    text: root.viewModel.labels.hint
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font("caption")
                    color: Theme.color("secondary")
                }
            }
        }
    }
}
