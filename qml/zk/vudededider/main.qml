import QtQuick 2.15

// Root of the user interface. The view stretches it over the main window.
Item {
    id: root
    width: 260
    height: 570

    Image {
        id: background
        anchors.fill: parent
        source: "image://theme/"
        fillMode: Image.PreserveAspectCrop
        clip: true
    }

    Text {
        id: title
        anchors.centerIn: parent
        text: qsTr("Zorvik Phone")
        font.pixelSize: 20
        color: "#1b3a57"
    }

    Image {
        id: resizeGrip
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 10
        source: "image://theme/resize-grip"
    }
}
