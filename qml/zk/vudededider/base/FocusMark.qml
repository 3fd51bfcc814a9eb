import QtQuick 2.15

// The mark of the control that the keyboard acts on: a frame just inside
// its parent's edge, so it never spills past what it marks.
Rectangle {
    property bool shown: false
    objectName: "focusMark"
    anchors.fill: parent
    radius: 4
    color: "transparent"
    border.width: 2
    border.color: "#2fa7d4"
    visible: shown
}
