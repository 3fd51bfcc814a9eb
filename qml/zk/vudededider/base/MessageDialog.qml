import QtQuick 2.15

AbstractDialog {
    id: dialog
    state: "hidden"

    property string mesg: ""

    MeeGoTouchStyle { id: style }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: dialog.width * 0.8
        height: 300
        color: style.background
        radius: 15

        Text {
            anchors.centerIn: parent
            width: card.width * 0.9
            color: "white"
            font.pixelSize: 32
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            text: "<center>" + dialog.mesg + "</center>"
        }
    }
}
