import QtQuick 2.15

// Header of one contact group; a click opens or closes it.
Item {
    id: header
    height: 20

    property string text
    property bool expanded: false

    signal clicked()

    Rectangle {
        anchors.fill: parent
        color: area.containsMouse ? "#C2E2F7" : "transparent"
    }

    Image {
        id: arrow
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        height: header.height * 0.3
        width: height
        fillMode: Image.PreserveAspectFit
        source: style.icon("arrow")
        rotation: header.expanded ? 90 : 0
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 13
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: header.text
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: header.clicked()
    }
}
