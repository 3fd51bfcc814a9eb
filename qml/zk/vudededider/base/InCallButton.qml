import QtQuick 2.15
import QtGraphicalEffects 1.15 as Effects

// Icon button of the in-call panel: the image floats on its shadow and
// sinks onto it while pressed.
Item {
    id: root
    property string imgsource: ""
    property int imgWidth: 16
    property int imgHeight: 16
    readonly property bool pressed: mouse.pressed

    signal clicked()
    signal pressAndHold()

    width: 48
    height: 48

    Effects.DropShadow {
        anchors.fill: icon
        source: icon
        radius: 10
        samples: 21
        color: "#60000000"
        horizontalOffset: root.pressed ? 0 : 3
        verticalOffset: root.pressed ? 0 : 3
    }

    Image {
        id: icon
        width: root.imgWidth
        height: root.imgHeight
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: root.pressed ? 1 : 0
        anchors.verticalCenterOffset: root.pressed ? 1 : 0
        source: root.imgsource === "" ? "" : "image://theme/" + root.imgsource
        sourceSize: Qt.size(width, height)
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: root.clicked()
        onPressAndHold: root.pressAndHold()
    }
}
