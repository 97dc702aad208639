import QtQuick
import Murmurex.Screens
import QtQuick.Layouts

// The loading screen: title, spinner, the current step and the rolling log.
Item {
    id: root
    required property var viewModel
    required property string title

    ColumnLayout {
        anchors.fill: parent
        spacing: 24

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            // A chat's name can be of any length: one line within the page, as the step
            // line below, elided at its end.
            Layout.maximumWidth: root.width - 32
            text: root.title
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.font("title2", "bold")
            color: Theme.color("primary")
        }

        Spinner {
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 8
            scale: 1.5
        }

        Text {
            id: operationLine
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 32
            visible: root.viewModel.hasCurrentOperation
            text: root.viewModel.currentOperation
            // Someone else's text: none of it draws outside the item.
            clip: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.font("headline")
            color: Theme.textColor("blue")
            // Each new step replaces the line with a fade.
            onTextChanged: fadeIn.restart()
            NumberAnimation on opacity {
                id: fadeIn
                from: 0
                to: 1
                duration: 300
                easing.type: Easing.InOutQuad
            }
        }

        MessagesContainer {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(550, root.width - 32)
            visible: root.viewModel.hasMessages
            messages: root.viewModel.messages
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
