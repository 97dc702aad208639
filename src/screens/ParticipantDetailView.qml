import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// One participant of one group chat, pushed from the chat's screen.
ColumnLayout {
    id: root
    required property var viewModel
    property string backGlyph
    signal back

    spacing: 0

    NavigationBar {
        Layout.fillWidth: true
        title: root.viewModel.navigationTitle
        backGlyph: root.backGlyph
        onBackClicked: root.back()
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        color: Theme.color("controlBackground")
    }
}
