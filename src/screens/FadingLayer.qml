import QtQuick

// A layer whose content exists only while it is shown (or fading out), and fades in
// and out.
Item {
    id: root
    property bool shown: false
    property Component content

    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        NumberAnimation {
            duration: 350
            easing.type: Easing.InOutQuad
        }
    }

    Loader {
        anchors.fill: parent
        active: root.visible
        sourceComponent: root.content
    }
}
