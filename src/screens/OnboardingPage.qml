import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// One onboarding page: icon, title, description and the page's own section. It fades
// and slides in and out as the flow moves.
Item {
    id: root
    required property var viewModel
    required property string title
    required property string description
    required property string glyph
    required property bool glyphIsEmoji
    required property string tint
    required property bool isPermissionStep
    required property bool isContactsStep
    required property bool isCurrent
    required property double pageOpacity
    required property double pageOffset

    opacity: pageOpacity
    enabled: isCurrent
    transform: Translate {
        x: root.pageOffset
        Behavior on x {
            NumberAnimation {
                duration: 300
                easing.type: Easing.InOutQuad
            }
        }
    }
    Behavior on opacity {
        NumberAnimation {
            duration: 300
            easing.type: Easing.InOutQuad
        }
    }

    // Centred in the page: the room above and below is what is left over.
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 30

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 80
            verticalAlignment: Text.AlignVCenter
            text: root.glyph
            textFormat: Text.PlainText
            font: root.glyphIsEmoji ? Theme.emojiFontAt(80) : Theme.symbolFont(80)
            color: Theme.symbolColor(root.tint)
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.font("title", "bold")
            color: Theme.color("primary")
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 60
            Layout.rightMargin: 60
            text: root.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.font("body")
            color: Theme.color("secondary")
        }

        PermissionSection {
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            visible: root.isPermissionStep
            viewModel: root.viewModel
        }

        ContactsSection {
            Layout.fillWidth: true
            visible: root.isContactsStep
            viewModel: root.viewModel
        }
    }
}
