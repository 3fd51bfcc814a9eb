import QtQuick 2.15
import QtQuick.Window 2.15
import "script/KeyboardHold.js" as Holds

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

    // Only the page in front takes keys and presses: one going out, or one
    // left behind it, loses the keyboard with them, and whatever asks for
    // the keyboard there (a box closing, a timer) cannot take it.
    enabled: stack !== null && stack.currentSlot === slot

    // What had the keyboard on this page last; it gets it back when the page
    // is in front again and nothing else has it.
    property Item __lastFocus: null

    Connections {
        target: slot.Window.window
        function onActiveFocusItemChanged() {
            var f = slot.Window.activeFocusItem
            if (f && f !== slot && slot.enabled && Holds.within(f, slot))
                slot.__lastFocus = f
        }
    }

    function __giveFocusBack() {
        var f = slot.Window.activeFocusItem
        var back = slot.__lastFocus
        if (!slot.enabled || !back || !back.visible || !back.enabled || !Holds.within(back, slot))
            return
        if (!f || !f.visible || !f.enabled || f === slot.Window.contentItem)
            back.forceActiveFocus()
    }
    onEnabledChanged: if (enabled) Qt.callLater(__giveFocusBack)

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
