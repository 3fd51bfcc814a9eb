import QtQuick 2.15

// Framed contact picture of the in-call side.
Rectangle {
    id: root
    property url image: "image://theme/" + "icon-m-telephony-avatar-placeholder"

    color: "white"
    radius: 10
    border.width: 1
    border.color: "black"

    Image {
        anchors.centerIn: parent
        width: root.width * 0.9
        height: width
        source: root.image
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
