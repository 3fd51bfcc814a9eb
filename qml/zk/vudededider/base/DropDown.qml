import QtQuick 2.15

// A list lifted over the page from the box it belongs to: opaque in its state
// "shown", fading out over 500 ms when it leaves it. Deaf from the moment it
// starts to leave, as the overlays are: a click while it fades goes to what
// lies beneath, as the user sees it, never to a row on its way out.
TopLevelItem {
    id: dropDown
    opacity: 0
    visible: opacity > 0
    enabled: state === "shown"

    states: State {
        name: "shown"
        PropertyChanges { target: dropDown; opacity: 1 }
    }
    transitions: Transition {
        from: "shown"
        NumberAnimation { property: "opacity"; duration: 500; easing.type: Easing.OutCubic }
    }
}
