.pragma library

// The boxes that hold the keyboard, the last shown on top, and the item
// behind them that gets it back when the last one goes. One list for every
// box of the window, so that a box over a box hands the keyboard on rather
// than fighting for it.

var holds = []
var behind = null
var refocusing = false

function within(item, box) {
    for (var p = item; p; p = p.parent)
        if (p === box)
            return true
    return false
}

function inAnyBox(item) {
    for (var i = 0; i < holds.length; ++i)
        if (within(item, holds[i].box))
            return true
    return false
}

function top() {
    return holds.length > 0 ? holds[holds.length - 1] : null
}

// An item that was destroyed reads as undefined here.
function usable(item) {
    return !!item && item.visible === true && item.enabled === true
}

function grab(hold) {
    if (refocusing)
        return
    refocusing = true
    try {
        hold.box.forceActiveFocus()
    } finally {
        refocusing = false
    }
}

// `focused` is the window's active focus item as the box comes up.
function take(hold, focused) {
    var at = holds.indexOf(hold)
    if (at >= 0)
        holds.splice(at, 1)
    if (focused && !within(focused, hold.box) && !inAnyBox(focused))
        behind = focused
    holds.push(hold)
    grab(hold)
}

function release(hold) {
    var at = holds.indexOf(hold)
    if (at < 0)
        return
    var wasTop = at === holds.length - 1
    holds.splice(at, 1)
    if (!wasTop)
        return
    if (holds.length > 0) {
        grab(top())
        return
    }
    var back = behind
    behind = null
    if (usable(back))
        back.forceActiveFocus()
}

// Whatever behind the boxes asked for the keyboard gets it once they have
// gone, not now.
function focusMoved(hold, item) {
    var t = top()
    if (refocusing || hold !== t || !item || !t.box.visible || within(item, t.box))
        return
    if (!inAnyBox(item))
        behind = item
    grab(t)
}

// The boxes put aside for a call, the top one first.
var aside = []

// A call rings or goes on: the boxes up stand aside, unanswered, so that
// they cover neither the ringing card nor the call, and the keyboard goes to
// what lies behind them.
function standAside() {
    var up = holds.filter(function (h) { return h.canStandAside; })
    for (var i = up.length - 1; i >= 0; --i) {
        up[i].aside = true
        aside.push(up[i])
    }
}

// The page a box was declared on: the page a page stack's slot holds, among
// the ancestors of the place the box was declared in; null for a box of the
// shell's.
function pageOf(home) {
    for (var p = home; p; p = p.parent)
        if (p.parent && p.parent.page === p && p.parent.stack !== undefined)
            return p
    return null
}

// The call is over, with `front` the page in front: the boxes come back as
// they were, the last one on top; the shell's own over whatever page is in
// front, a page's own only over that page. A page's box whose page is not in
// front is left unanswered and closes with nothing done: it asked about
// what that page showed before the call (the row the user pointed at, in a
// list the call has changed since), and over another page its OK would act
// out of sight of what it acts on.
function comeBack(front) {
    var back = aside.reverse()
    aside = []
    for (var i = 0; i < back.length; ++i) {
        var hold = back[i]
        if (!hold || !hold.aside)
            continue
        var page = hold.ofShell ? null : pageOf(hold.home)
        if (page && page !== front)
            hold.leftUnanswered()
        else
            hold.aside = false
    }
}
