// Slots of one page stack, bottom first. Every PageStack has its own copy
// of this script, so the array is per stack.
var slots = [];

var slotComponent = null;

function top() {
    return slots.length > 0 ? slots[slots.length - 1] : null;
}

function isComponent(page) {
    return page !== null && page !== undefined && typeof page.createObject === "function";
}

function signalPage(page, names) {
    if (!page)
        return;
    for (var i = 0; i < names.length; ++i) {
        if (typeof page[names[i]] === "function")
            page[names[i]]();
    }
}

function updateTop() {
    var t = top();
    root.depth = slots.length;
    root.currentSlot = t;
    root.currentPage = t ? t.page : null;
}

function createSlot(page) {
    if (!slotComponent)
        slotComponent = Qt.createComponent("PageSlot.qml");
    var slot = slotComponent.createObject(root, { stack: root });
    if (isComponent(page)) {
        var created = page.createObject(slot);
        if (!created) {
            console.log("PageStack: the page could not be created");
            slot.destroy();
            return null;
        }
        slot.page = created;
        slot.owner = slot;
    } else {
        slot.owner = page.parent;
        page.parent = slot;
        slot.page = page;
    }
    slot.page.visible = false;
    return slot;
}

function cleanup(slot) {
    var page = slot.page;
    if (!page)
        return;
    if (slot.state === "" && root.visible)
        signalPage(page, ["deactivating", "deactivated"]);
    if (slot.owner !== slot) {
        page.visible = false;
        page.parent = slot.owner;
    }
    slot.page = null;
}

// A page made by the slot goes first, as a whole: left to go with the slot,
// its items would lose their parent before their bindings are dropped, and
// every binding to the parent would fail once.
function destroySlot(slot, delay) {
    var own = slot.owner === slot ? slot.page : null;
    cleanup(slot);
    if (own)
        own.destroy(delay);
    slot.destroy(delay);
}

// A slot leaving the stack keeps its page until its way out has run, so the
// page is seen going and learns that it went; it is cleaned up when the slot
// goes, never while it is still moving.
function retireSlot(slot, immediate) {
    if (immediate) {
        destroySlot(slot, 0);
        return;
    }
    slot.retireAfter(slot.transitionDuration + 100);
}

function slotRetired(slot) {
    if (slot.busy)
        slot.retirePending = true;
    else
        destroySlot(slot, 0);
}

function pushExit(slot, replace, immediate) {
    slot.state = immediate ? "hidden" : (replace ? "back" : "left");
    if (root.visible && immediate)
        signalPage(slot.page, ["deactivating", "deactivated"]);
    if (replace)
        retireSlot(slot, immediate);
}

function enter(slot, fromState, immediate) {
    if (!immediate)
        slot.state = fromState;
    slot.state = "";
    slot.page.visible = true;
    if (root.visible && immediate)
        signalPage(slot.page, ["activating", "activated"]);
}

function setTools(page, mode) {
    if (root.toolBar && typeof root.toolBar.setTools === "function")
        root.toolBar.setTools(page && page.tools !== undefined ? page.tools : null, mode);
}

function push(page, replace, immediate) {
    var pages = page instanceof Array ? page : [page];
    var oldSlot = top();
    if (oldSlot && replace)
        slots.pop();
    for (var i = 0; i < pages.length - 1; ++i) {
        var below = createSlot(pages[i]);
        if (below)
            slots.push(below);
    }
    var slot = createSlot(pages[pages.length - 1]);
    if (!slot) {
        updateTop();
        return null;
    }
    slots.push(slot);
    updateTop();
    immediate = immediate || !oldSlot;
    if (oldSlot)
        pushExit(oldSlot, replace, immediate);
    enter(slot, replace ? "front" : "right", immediate);
    setTools(slot.page, immediate ? "set" : (replace ? "replace" : "push"));
    return slot.page;
}

function pushInvisible(page) {
    if (root.currentPage)
        root.currentPage.visible = false;
    var slot = createSlot(page);
    if (!slot)
        return;
    slots.push(slot);
    updateTop();
    var name = slot.page.objectName;
    switchPage(name);
    console.log("currentPage.objectName", name);
}

// The slot whose page is named `name`, or null.
function slotNamed(name) {
    for (var i = 0; i < slots.length; ++i) {
        if (slots[i].page && slots[i].page.objectName === name)
            return slots[i];
    }
    return null;
}

function findPage(name) {
    var slot = slotNamed(name);
    return slot ? slot.page : null;
}

function switchPage(name) {
    var slot = slotNamed(name);
    if (!slot)
        return;
    if (root.currentPage)
        root.currentPage.visible = false;
    slot.state = "right";
    slot.page.visible = false;
    root.currentSlot = slot;
    root.currentPage = slot.page;
    slot.state = "left";
    slot.state = "";
    slot.page.visible = true;
}

function pop(page, immediate) {
    if (slots.length <= 1)
        return null;
    var oldSlot = slots.pop();
    var slot = top();
    if (page) {
        while (slot.page !== page && slots.length > 1) {
            slots.pop();
            destroySlot(slot, 0);
            slot = top();
        }
    }
    updateTop();
    var popped = oldSlot.page;
    oldSlot.state = immediate ? "hidden" : "right";
    if (root.visible && immediate)
        signalPage(popped, ["deactivating", "deactivated"]);
    retireSlot(oldSlot, immediate);
    enter(slot, "left", immediate);
    setTools(slot.page, immediate ? "set" : "pop");
    return popped;
}

function popEx(name) {
    if (slots.length <= 1)
        return;
    slots.pop();
    switchPage(name);
}

function clear() {
    while (slots.length > 0)
        destroySlot(slots.pop(), 0);
    updateTop();
}

// Begin and end of an animated slot change.
function transitionStarted(slot) {
    slot.busy = true;
    if (root.visible)
        signalPage(slot.page, [slot.state === "" ? "activating" : "deactivating"]);
}

function transitionEnded(slot) {
    slot.busy = false;
    if (root.visible)
        signalPage(slot.page, [slot.state === "" ? "activated" : "deactivated"]);
    if (slot.state === "left" || slot.state === "right" || slot.state === "back")
        slot.state = "hidden";
    if (slot.retirePending) {
        slot.retirePending = false;
        destroySlot(slot, 0);
    }
}
