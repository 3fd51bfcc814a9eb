import QtQuick 2.15

// A framed text field with a hint and a clear icon.
FocusScope {
    id: field

    property alias current: input.text
    property url background: "image://theme/lineedit-bg"
    property bool backgroundvisible: true
    property int elementsToShow: 5

    property string __hint: qsTr("Select Contact...")
    property alias __validator: input.validator
    property alias __input: input

    signal inputChanged(string text)
    signal enterPressed()
    signal clicked(string department, string contactid)

    width: 250
    height: 28

    Common { id: common }

    function themeIcon(key) {
        return typeof style !== "undefined" && style.icon ? style.icon(key) : "image://theme/%1".arg(key)
    }

    BorderImage {
        anchors.fill: parent
        visible: field.backgroundvisible
        source: field.background
        border { left: 4; top: 4; right: 4; bottom: 4 }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: input.forceActiveFocus()
    }

    Text {
        id: hint
        objectName: "hint"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: field.__hint
        // Dark enough to read on white and on the grey of an empty field.
        color: "#595959"
        font.italic: true
        font.pixelSize: common.fontSize
    }

    // The hint goes at once when text arrives and fades back when it is
    // emptied; the clear icon fades both ways.
    states: State {
        name: "typed"
        when: input.text !== ""
        PropertyChanges { target: hint; opacity: 0 }
    }
    transitions: Transition {
        from: "typed"; to: ""
        NumberAnimation { target: hint; property: "opacity"; duration: 250 }
    }

    TextInput {
        id: input
        objectName: "input"
        // Held at both ends, so a long text scrolls inside the frame
        // instead of growing past it.
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: clear.left
        anchors.rightMargin: 8
        focus: true
        clip: true
        color: common.fontColor
        font.pixelSize: common.fontSize
        selectByMouse: true
        onTextChanged: field.inputChanged(text)
        Keys.onEnterPressed: {
            field.enterPressed()
            event.accepted = true
        }
    }

    FocusMark { shown: input.activeFocus }

    Image {
        id: clear
        objectName: "clear"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        source: field.themeIcon("clear")
        opacity: input.text === "" ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250 } }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                input.text = ""
                input.forceActiveFocus()
            }
        }
    }
}
