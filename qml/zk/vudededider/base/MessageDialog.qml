import QtQuick 2.15

AbstractDialog {
    id: dialog
    state: "hidden"

    property string mesg: ""

    // A message is modal: from the moment it is shown it holds the
    // keyboard, and Return or Escape sends it away as a press does.
    visible: opacity > 0 || state === "shown"
    KeyboardHold { active: dialog.state === "shown" }
    Keys.onPressed: {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
            dialog.state = "hidden"
        event.accepted = true
    }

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
