import QtQuick 2.15

// The bar at the bottom of the shell window.
FocusScope {
    id: bar

    default property alias content: surface.data

    signal active()
    signal inactive()

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    clip: true
    visible: false

    Theme { id: theme }

    function show() {
        visible = true
        forceActiveFocus()
        active()
    }

    // Only the focus goes; the bar stays on screen.
    function hide() {
        focus = false
        inactive()
    }

    Item {
        id: surface
        anchors.fill: parent
    }
}
