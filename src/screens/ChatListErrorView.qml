import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// Why the chats could not be loaded: a Full Disk Access layout with its numbered
// steps when the message speaks of permission, otherwise a general one.
Item {
    id: root
    required property var viewModel

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 640)
        spacing: 24

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.viewModel.errorGlyph
            textFormat: Text.PlainText
            font: Theme.symbolFont(60)
            color: Theme.symbolColor(root.viewModel.errorColor)
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: root.viewModel.errorTitle
                textFormat: Text.PlainText
                font: Theme.font("title", "bold")
                color: Theme.color("primary")
            }

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 40
                Layout.rightMargin: 40
                text: root.viewModel.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: Theme.font("body")
                color: Theme.color("secondary")
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            FilledButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.max(200, implicitWidth)
                Layout.preferredHeight: 36
                visible: root.viewModel.errorIsPermission
                focusKey: "openSettings"
                radius: 8
                glyph: root.viewModel.labels.openSystemSettingsGlyph
                text: root.viewModel.labels.openSystemSettings
                font: Theme.font("body", "medium")
                color: Theme.fillColor("blue")
                onClicked: root.viewModel.openFullDiskAccessSettings()
            }

            FilledButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.max(200, implicitWidth)
                Layout.preferredHeight: 36
                focusKey: "tryAgain"
                radius: 8
                glyph: root.viewModel.labels.tryAgainGlyph
                text: root.viewModel.labels.tryAgain
                font: Theme.font("body", "medium")
                foreground: Theme.color("primary")
                color: Theme.color("gray", 0.2)
                onClicked: root.viewModel.loadChats()
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 400
            visible: root.viewModel.errorIsPermission
            spacing: 8

            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 40
                Layout.rightMargin: 40
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                Layout.preferredHeight: 1
                color: Theme.color("separator")
            }

            // The steps keep their leading edge; the block is centred.
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: false
                Layout.maximumWidth: 400
                spacing: 12

                Repeater {
                    model: root.viewModel.permissionSteps
                    delegate: RowLayout {
                        required property var modelData
                        Layout.alignment: Qt.AlignLeft
                        Layout.fillWidth: false
                        spacing: 12

                        Text {
                            Layout.alignment: Qt.AlignTop
                            // One column for the numbers, so the steps' texts line up.
                            Layout.preferredWidth: 14
                            property bool accentNumber: true
                            text: modelData.number
                            textFormat: Text.PlainText
                            font: Theme.font("caption", "bold")
                            color: Theme.color("blue")
                        }

                        Text {
                            Layout.alignment: Qt.AlignTop
                            text: modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.font("caption")
                            color: Theme.color("secondary")
                        }
                    }
                }
            }
        }
    }
}
