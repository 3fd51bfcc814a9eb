import QtQuick 2.15
import QtQuick.Window 2.15
import "script/KeyboardHold.js" as Holds

// While `active` and shown, `box` has the keyboard: whatever lies behind it
// and asks for the keyboard (a page turning, a timer, a page switch) gets it
// only when the box has gone; until then the box takes it back at once.
// When the last box goes, the keyboard returns to what had it.
//
// A box that can stand aside (`canStandAside`) is put out of sight, still
// unanswered, while a call rings or goes on, and comes back when it is over;
// the box hides itself while `aside` is set. A box declared on a page comes
// back only when that page is in front at the call's end; otherwise it is
// left unanswered (`leftUnanswered()`) and closes with nothing done. The
// shell's own boxes (`ofShell`: quit, log-out) come back over any page.
Item {
    id: hold

    property Item box: parent
    property bool active: false
    property bool canStandAside: false
    property bool aside: false
    property bool ofShell: false
    // Where the box was declared, before an overlay moved it to the top of
    // the window: on which page, if any, it was asked.
    property Item home: null

    signal leftUnanswered()

    // An item not shown cannot take the keyboard: a box that is up but
    // not yet (or no longer) shown, e.g. on a page switched away, holds
    // nothing meanwhile.
    readonly property bool engaged: active && !aside && !!box && box.visible

    width: 0
    height: 0

    // Where the keyboard was as the box began to come up, before the box's
    // own handlers moved it inside: what gets it back.
    property Item __before: null
    function noticeFocus() {
        __before = hold.Window.activeFocusItem
    }

    function __take() {
        var before = __before ? __before : hold.Window.activeFocusItem
        __before = null
        Holds.take(hold, before)
    }
    onEngagedChanged: {
        if (engaged)
            __take()
        else
            Holds.release(hold)
    }
    Component.onCompleted: {
        home = box ? box.parent : null
        if (engaged)
            __take()
    }
    Component.onDestruction: Holds.release(hold)

    Connections {
        target: hold.engaged ? hold.Window.window : null
        function onActiveFocusItemChanged() {
            Holds.focusMoved(hold, hold.Window.activeFocusItem)
        }
    }
}
