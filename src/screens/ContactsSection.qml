import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The Contacts page's section: granted, previously denied, or the request button.
ColumnLayout {
    id: root
    required property var viewModel

    spacing: 16

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: granted.implicitHeight + 32
        visible: root.viewModel.showsContactsGranted

        Row {
            id: granted
            anchors.centerIn: parent
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.labels.contactsGrantedGlyph
                textFormat: Text.PlainText
                font: Theme.symbolFont(Theme.textSize("title2"))
                color: Theme.textColor("green")
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.labels.contactsGranted
                textFormat: Text.PlainText
                font: Theme.font("headline")
                color: Theme.textColor("green")
            }
        }
    }

    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 40
        Layout.rightMargin: 40
        visible: root.viewModel.showsContactsDenied
        text: root.viewModel.labels.contactsDenied
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Theme.font("caption")
        color: Theme.color("secondary")
    }

    FilledButton {
        Layout.fillWidth: true
        Layout.leftMargin: 40
        Layout.rightMargin: 40
        visible: root.viewModel.showsContactsDenied
        focusKey: "openContactsSettings"
        glyph: root.viewModel.labels.contactsSettingsGlyph
        text: root.viewModel.labels.openSystemSettings
        font: Theme.font("headline")
        color: Theme.fillColor("blue")
        onClicked: root.viewModel.openContactsSettings()
    }

    FilledButton {
        Layout.fillWidth: true
        Layout.leftMargin: 40
        Layout.rightMargin: 40
        visible: root.viewModel.showsContactsRequest
        focusKey: "allowContacts"
        glyph: root.viewModel.labels.allowContactsGlyph
        text: root.viewModel.labels.allowContacts
        font: Theme.font("headline")
        color: Theme.fillColor("blue")
        onClicked: root.viewModel.requestContactsAccess()
    }
}
