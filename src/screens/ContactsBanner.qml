import QtQuick
import QtQuick.Layouts
import Murmurex.Screens

// The orange strip that asks for Contacts access: grant (or open System Settings when
// access was refused) and dismiss. It folds away when it is no longer wanted.
Rectangle {
    id: root
    required property var viewModel

    objectName: "contactsBanner"
    // Dark enough for the detail line, the faintest text on it.
    readonly property color fill: Theme.fillColor("orange", 0.85)

    color: root.fill
    clip: true
    implicitHeight: root.viewModel.showContactsBanner ? content.implicitHeight + 20 : 0
    visible: implicitHeight > 0
    // Folding away, its buttons are off at once: a second key or click cannot reach them,
    // and the focus moves on.
    enabled: root.viewModel.showContactsBanner
    // Dismissing folds the banner away; it comes and goes without animation otherwise.
    Behavior on implicitHeight {
        enabled: root.viewModel.bannerChangeAnimated
        NumberAnimation {
            duration: 350
            easing.type: Easing.InOutQuad
        }
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 10
        spacing: 12

        // The symbol: a question mark in a ring.
        Rectangle {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            radius: 11
            color: "transparent"
            border.color: Theme.color("white")
            border.width: 1.5

            Text {
                anchors.centerIn: parent
                text: root.viewModel.labels.bannerGlyph
                textFormat: Text.PlainText
                font: Theme.symbolFont(Theme.textSize("title3"))
                color: Theme.color("white")
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                Layout.fillWidth: true
                text: root.viewModel.labels.bannerTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("subheadline", "semibold")
                color: Theme.color("white")
            }

            Text {
                Layout.fillWidth: true
                text: root.viewModel.bannerDetail
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font: Theme.font("caption")
                color: Theme.color("white", 0.85)
            }
        }

        Rectangle {
            id: grantButton
            objectName: "grantButton"
            // Captured when the banner is drawn, as the button's action takes it.
            readonly property bool isDenied: root.viewModel.contactsDenied
            Layout.preferredWidth: grantLabel.implicitWidth + 24
            Layout.preferredHeight: grantLabel.implicitHeight + 12
            radius: 6
            color: Theme.color("white")

            Text {
                id: grantLabel
                anchors.centerIn: parent
                text: root.viewModel.bannerButtonTitle
                textFormat: Text.PlainText
                font: Theme.font("subheadline", "medium")
                color: root.fill
            }

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.color("black", 0.1)
                visible: grantMouse.pressed
            }

            MouseArea {
                id: grantMouse
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.viewModel.grantContactsTapped(grantButton.isDenied)
            }

            FocusStop {
                anchors.fill: parent
                focusKey: "grantContacts"
                radius: parent.radius
                onActivated: root.viewModel.grantContactsTapped(grantButton.isDenied)
            }
        }

        ToolbarButton {
            objectName: "dismissButton"
            focusKey: "dismissBanner"
            implicitWidth: 24
            implicitHeight: 24
            glyph: root.viewModel.labels.dismissGlyph
            font: Theme.symbolFont(Theme.textSize("caption"))
            tint: Theme.color("white", 0.8)
            onClicked: root.viewModel.dismissContactsBanner()
        }
    }
}
