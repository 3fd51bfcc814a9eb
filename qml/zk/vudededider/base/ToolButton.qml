import QtQuick 2.15

// Large square button with an icon and a caption on a coloured plate.
Item {
    id: root
    property url icon
    property alias radius: plate.radius
    property alias border: plate.border
    property alias gradient: plate.gradient
    property alias color: plate.color
    property alias text: caption.text
    property color background: "#2e8cc3"

    signal clicked()

    width: 72
    height: 72

    Rectangle {
        id: plate
        anchors.fill: parent
        color: root.background
    }

    Image {
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height)
        height: width
        source: root.icon
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    Text {
        id: caption
        anchors.centerIn: parent
        color: "white"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
