import QtQuick 2.15

// Overlay base of the page dialogs and the incoming-call card; it switches
// only through its states "shown" and "hidden".
Item {
    id: dialog
    anchors.fill: parent

    property bool hideOnPress: true

    // Invisible at opacity 0, and deaf from the moment it starts to hide: a
    // click while it fades out goes to the page beneath, as the user sees it.
    visible: opacity > 0
    enabled: state !== "hidden"

    MeeGoTouchStyle { id: style }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0
    }

    MouseArea {
        anchors.fill: parent
        onPressed: {
            if (dialog.hideOnPress)
                dialog.state = "hidden"
        }
    }

    states: [
        State { name: "shown"; PropertyChanges { target: dialog; opacity: 1 } },
        State { name: "hidden"; PropertyChanges { target: dialog; opacity: 0 } }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 250 }
    }
}
