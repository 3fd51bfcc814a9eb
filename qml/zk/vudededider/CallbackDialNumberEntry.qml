import QtQuick 2.15
import "base"

// Destination field of the call-back page: address book, history and
// backspace around a digits-only field.
Rectangle {
    id: entry
    width: 225
    height: 40
    radius: 2
    border.width: 1
    border.color: "#60000000"
    // The same green as the dial pad's entry, deep enough for white text.
    color: entry.text !== "" ? "#467C05" : "#DDDDDD"

    property alias text: field.current
    property alias field: field

    signal addressBookClicked()
    signal historyClicked()

    function backspace() {
        if (text.length > 0)
            text = text.substring(0, text.length - 1);
    }

    Image {
        id: addressBook
        objectName: "addressBookButton"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        source: style.icon("icon-m-telephony-addressbook")
        MouseArea { anchors.fill: parent; onClicked: entry.addressBookClicked() }
    }

    Image {
        id: backspaceButton
        objectName: "backspaceButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 16
        source: style.icon("icon-m-common-backspace")
        MouseArea {
            anchors.fill: parent
            onClicked: entry.backspace()
            onPressAndHold: entry.text = ""
        }
    }

    Image {
        id: history
        objectName: "historyButton"
        anchors.right: backspaceButton.left
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        source: style.icon("icon-m-common-clock")
        MouseArea { anchors.fill: parent; onClicked: entry.historyClicked() }
    }

    SmsContactSelect {
        id: field
        objectName: "destinationField"
        anchors.left: addressBook.right
        anchors.leftMargin: 5
        anchors.right: history.left
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        backgroundvisible: false
        // Grey digits on the green were barely readable.
        __input.color: entry.text !== "" ? "#ffffff" : "#616261"
    }
}
