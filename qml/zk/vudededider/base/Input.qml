import QtQuick 2.15

// Framed single-line field of the log-in form and the contact entry page.
FocusScope {
    id: root
    width: 170
    height: 28

    property alias text: input.text
    property alias item: input

    signal accepted()

    BorderImage {
        anchors.fill: parent
        source: "image://theme/entry"
        border { left: 10; right: 10; top: 10; bottom: 10 }
    }

    TextInput {
        id: input
        width: parent.width - 12
        anchors.centerIn: parent
        focus: true
        maximumLength: 21
        clip: true
        font.pixelSize: 13
        color: "#151515"
        selectionColor: "mediumseagreen"
        selectByMouse: true
        onAccepted: root.accepted()
    }
}
