import QtQuick 2.15

// The dial pad's number display. It is never empty: the placeholder stands
// in it while nothing is entered.
Item {
    id: root
    property string placeHolderText: qsTr("Enter Number")
    property string text: placeHolderText
    property alias textInput: label
    property alias bksp: backspace
    property color bordercolor: "#60FFFFFF"
    // A lighter veil would leave the white placeholder too faint on the blue.
    property color bgcolor: "#28FFFFFF"
    property string contactimg: "icon-m-telephony-addressbook-w"
    property string historyimg: "icon-m-common-clock-w"
    property string bkspimg: "icon-m-common-backspace-w"
    readonly property bool empty: text === placeHolderText
    // The pad that types into the entry has the keyboard.
    property bool focusMarked: false

    signal addressBookClicked()
    signal historyClicked()

    width: 225
    height: 40

    onTextChanged: if (text === "") text = placeHolderText

    function appendChar(character) {
        text = empty ? character : text + character;
    }

    function clear() {
        text = placeHolderText;
    }

    function backspaceOne() {
        if (empty)
            return;
        text = text.substring(0, text.length - 1);
    }

    Rectangle {
        anchors.fill: parent
        radius: 2
        border.width: 1
        border.color: root.bordercolor
        // Deep enough a green for the white digits, at the smallest size too.
        color: root.empty ? root.bgcolor : "#467C05"
    }

    FocusMark { shown: root.focusMarked }

    Image {
        id: addressBook
        objectName: "addressBookButton"
        width: 20
        height: 20
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        source: "image://theme/" + root.contactimg
        MouseArea { anchors.fill: parent; onClicked: root.addressBookClicked() }
    }

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.left: addressBook.right
        anchors.leftMargin: 6
        anchors.right: history.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        // The user checks the number before calling: the font shrinks a
        // little to fit, but never below a size still read at a glance; a
        // longer number loses its first digits, the last ones stay.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 13
        elide: Text.ElideLeft
        text: root.text
        color: "white"
        font.family: "Arial"
        font.bold: true
        font.pixelSize: !root.empty && root.text.length <= 11 ? 20 : 13
    }

    Image {
        id: history
        objectName: "historyButton"
        width: 20
        height: 20
        anchors.right: backspace.left
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        source: "image://theme/" + root.historyimg
        MouseArea { anchors.fill: parent; onClicked: root.historyClicked() }
    }

    Image {
        id: backspace
        width: 28
        height: 16
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        source: "image://theme/" + root.bkspimg

        signal clicked()
        signal pressAndHold()
        onClicked: root.backspaceOne()
        onPressAndHold: root.clear()

        MouseArea {
            anchors.fill: parent
            onClicked: backspace.clicked()
            onPressAndHold: backspace.pressAndHold()
        }
    }
}
