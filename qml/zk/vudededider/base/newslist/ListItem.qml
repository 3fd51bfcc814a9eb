import QtQuick 2.15

// A header or feed row of the news category list.
Rectangle {
    id: listItem

    property string text
    property string fontName: "Helvetica"
    property real fontSize: 12
    property color fontColor: "black"
    property bool fontBold: false
    property int textIndent: 0
    property bool picked: false

    signal clicked()

    color: area.containsMouse ? "#C2E2F7" : (picked || activeFocus ? "#FFE8B6" : "transparent")

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 8 + listItem.textIndent
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        font.family: listItem.fontName
        font.pointSize: listItem.fontSize
        font.bold: listItem.fontBold
        color: listItem.fontColor
        text: listItem.text
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: listItem.clicked()
    }
}
