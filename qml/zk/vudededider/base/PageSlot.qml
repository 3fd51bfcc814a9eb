import QtQuick 2.15

// One place in a page stack: slides, zooms and fades the page it holds.
Item {
    id: slot
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    property Item stack: null
    property Item page: null
    property Item owner: null
    property int transitionDuration: 500
    property bool busy: false
    // Set when the slot was due to go while its transition still ran.
    property bool retirePending: false

    function retireAfter(ms) {
        retireTimer.interval = ms
        retireTimer.start()
    }

    Timer {
        id: retireTimer
        onTriggered: slot.stack.slotRetired(slot)
    }

    readonly property bool mirrored: stack !== null && stack.pageSwitchDirection === "right-to-left"

    state: "hidden"

    states: [
        State { name: "left"; PropertyChanges { target: slot; x: slot.mirrored ? slot.width : -slot.width } },
        State { name: "right"; PropertyChanges { target: slot; x: slot.mirrored ? -slot.width : slot.width } },
        State { name: "front"; PropertyChanges { target: slot; scale: 1.5; opacity: 0 } },
        State { name: "back"; PropertyChanges { target: slot; scale: 0.5; opacity: 0 } },
        State { name: "hidden"; PropertyChanges { target: slot; visible: false } }
    ]

    transitions: [
        Transition {
            from: ""; to: "left"; reversible: true
            SequentialAnimation {
                ScriptAction { script: slot.state === "left" ? slot.stack.transitionStarted(slot) : slot.stack.transitionEnded(slot) }
                NumberAnimation { properties: "x"; duration: slot.transitionDuration; easing.type: Easing.InOutExpo }
                ScriptAction { script: slot.state === "left" ? slot.stack.transitionEnded(slot) : slot.stack.transitionStarted(slot) }
            }
        },
        Transition {
            from: ""; to: "right"; reversible: true
            SequentialAnimation {
                ScriptAction { script: slot.state === "right" ? slot.stack.transitionStarted(slot) : slot.stack.transitionEnded(slot) }
                NumberAnimation { properties: "x"; duration: slot.transitionDuration; easing.type: Easing.InOutExpo }
                ScriptAction { script: slot.state === "right" ? slot.stack.transitionEnded(slot) : slot.stack.transitionStarted(slot) }
            }
        },
        Transition {
            from: "front"; to: ""
            SequentialAnimation {
                ScriptAction { script: slot.stack.transitionStarted(slot) }
                NumberAnimation { properties: "scale,opacity"; duration: slot.transitionDuration; easing.type: Easing.InOutExpo }
                ScriptAction { script: slot.stack.transitionEnded(slot) }
            }
        },
        Transition {
            from: ""; to: "back"
            SequentialAnimation {
                ScriptAction { script: slot.stack.transitionStarted(slot) }
                NumberAnimation { properties: "scale,opacity"; duration: slot.transitionDuration; easing.type: Easing.InOutExpo }
                ScriptAction { script: slot.stack.transitionEnded(slot) }
            }
        }
    ]
}
