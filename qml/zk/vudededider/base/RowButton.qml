import QtQuick 2.15

// The small icon button of list rows (call, message, edit, delete): light
// under the mouse, dark while pressed.
Rectangle {
    id: button

    property string iconKey
    property int imageSize: 16
    readonly property alias hovered: press.containsMouse

    signal activated()

    function themeIcon(key) {
        return typeof style !== "undefined" && style.icon ? style.icon(key) : "image://theme/%1".arg(key)
    }

    width: 20
    height: 20
    radius: 3
    color: press.pressed ? "#AC8E50" : (press.containsMouse ? "#FFE8B6" : "transparent")

    Image {
        anchors.centerIn: parent
        width: button.imageSize
        height: button.imageSize
        source: button.iconKey !== "" ? button.themeIcon(button.iconKey) : ""
    }

    MouseArea {
        id: press
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.activated()
    }
}
