import QtQuick 2.15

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

    PageShadow {
        anchors.fill: icon
        source: icon
        offset: root.pressed ? Qt.point(0, 0) : Qt.point(3, 3)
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
