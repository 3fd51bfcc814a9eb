import QtQuick 2.15
import QtTest 1.2
import com.meego 1.0
import "qrc:/qml/zk/vudededider/base"

// The page stack and the page bases on their own, under a stand-in shell
// window that records what the pages hand to it.
TestCase {
    id: test
    name: "PageStack"
    when: windowShown
    width: 260
    visible: true
    height: 400

    Item {
        id: window
        width: 260
        height: 400
        property int barsHeight: 0
        property bool navBarVisible: false
        property bool pagestackbgVisible: false
        property bool customActionMenu: false
        property bool searchButtonVisible: false
        property bool actionMenuHighlightSelection: false
        property string lockOrientationIn: "noLock"
        property int logouts: 0
        signal callLogUpdated()
        signal smsMessagesUpdated()
        signal search(string needle)
        function logout() { logouts++ }

        PageStack { id: stack }
    }

    Component {
        id: pageComponent
        AppPage {
            property var events: []
            onActivating: events.push("activating")
            onActivated: events.push("activated")
            onDeactivating: events.push("deactivating")
            onDeactivated: events.push("deactivated")
            property int callLogs: 0
            onCallLogUpdated: callLogs++
        }
    }

    Component {
        id: loggedInComponent
        ZkLoggedInPage { objectName: "loggedIn"; navBarVisible: true }
    }

    function page(name, extra) {
        var props = extra || {}
        props.objectName = name
        return pageComponent.createObject(null, props)
    }

    function cleanup() {
        stack.clear()
        tryCompare(stack, "depth", 0)
    }

    function names() {
        var out = []
        for (var i = 0; i < stack.children.length; ++i) {
            var slot = stack.children[i]
            if (slot.page)
                out.push(slot.page.objectName)
        }
        return out
    }

    function test_push_component_and_item() {
        var first = stack.push(pageComponent)
        verify(first !== null)
        compare(stack.depth, 1)
        compare(stack.currentPage, first)
        verify(first.visible)
        // The first page comes in at once, with both activation signals.
        compare(first.events, ["activating", "activated"])

        var second = page("second")
        var ownParent = second.parent
        compare(stack.push(second), second)
        compare(stack.depth, 2)
        compare(stack.currentPage, second)
        tryCompare(stack, "busy", false, 3000)
        compare(second.events, ["activating", "activated"])
        compare(first.events.slice(2), ["deactivating", "deactivated"])
        verify(!first.visible || !first.parent.visible)
    }

    function test_pop_and_unwind() {
        var a = stack.push(page("a"))
        stack.push(page("b"))
        tryCompare(stack, "busy", false, 3000)
        stack.push(page("c"))
        tryCompare(stack, "busy", false, 3000)
        compare(stack.depth, 3)
        var popped = stack.pop(a)
        compare(popped.objectName, "c")
        compare(stack.depth, 1)
        compare(stack.currentPage, a)
        compare(stack.pop(), null, "a stack of one page does not pop")
        compare(stack.depth, 1)
    }

    function test_replace_takes_the_top_slot() {
        stack.push(page("a"))
        stack.push(page("b"))
        tryCompare(stack, "busy", false, 3000)
        var c = stack.replace(page("c"))
        compare(stack.depth, 2)
        compare(stack.currentPage, c)
        tryCompare(stack, "busy", false, 3000)
        // The replaced slot goes once its zoom-out has run.
        tryVerify(function () { return names().indexOf("b") < 0 }, 3000)
    }

    // The page that leaves by an animated pop or replace hears both halves
    // of its deactivation, once its way out has run.
    function test_leaving_page_signals_data() {
        return [
            { tag: "pop", replace: false },
            { tag: "replace", replace: true },
        ]
    }

    function test_leaving_page_signals(data) {
        var a = stack.push(page("a"))
        var b = stack.push(page("b"))
        tryCompare(stack, "busy", false, 3000)
        compare(b.events, ["activating", "activated"])
        a.events = []
        b.events = []
        var c = null
        if (data.replace)
            c = stack.replace(page("c"))
        else
            compare(stack.pop(), b)
        compare(b.events, ["deactivating"])
        tryCompare(b, "events", ["deactivating", "deactivated"], 3000)
        if (data.replace) {
            tryCompare(c, "events", ["activating", "activated"], 3000)
            compare(a.events, [])
        } else {
            tryCompare(a, "events", ["activating", "activated"], 3000)
        }
        // Nothing more once the slot has gone.
        tryVerify(function () { return names().indexOf("b") < 0 }, 3000)
        compare(b.events, ["deactivating", "deactivated"])
    }

    // A page that was only lent to the stack slides out like any other and
    // goes back to its owner once it is out of sight.
    function test_borrowed_page_slides_out_before_going_back_data() {
        return [
            { tag: "pop", replace: false },
            { tag: "replace", replace: true },
        ]
    }

    function test_borrowed_page_slides_out_before_going_back(data) {
        var holder = Qt.createQmlObject("import QtQuick 2.15; Item {}", test)
        var borrowed = page("borrowed")
        borrowed.parent = holder
        stack.push(page("a"))
        stack.push(borrowed)
        tryCompare(stack, "busy", false, 3000)
        var slot = borrowed.parent
        if (data.replace)
            stack.replace(page("c"))
        else
            stack.pop()
        compare(borrowed.parent, slot, "still in its slot while it moves")
        verify(borrowed.visible)
        verify(slot.visible)
        tryCompare(borrowed, "parent", holder, 3000)
        verify(!borrowed.visible)
        compare(borrowed.events.slice(-2), ["deactivating", "deactivated"])
        holder.destroy()
    }

    function test_array_push_and_switch_by_name() {
        var pages = stack.push([page("history"), page("contacts"), page("dial")])
        compare(stack.depth, 3)
        compare(stack.currentPage.objectName, "dial")
        stack.switchPage("contacts")
        compare(stack.currentPage.objectName, "contacts")
        verify(stack.currentPage.visible)
        tryCompare(stack.currentSlot, "x", 0, 3000)
        compare(stack.depth, 3, "switching keeps every page")
        stack.switchPage("nosuchpage")
        compare(stack.currentPage.objectName, "contacts")
    }

    function test_push_invisible_keeps_the_first_of_a_name() {
        stack.push([page("dial"), page("newContactPage")])
        var first = stack.currentPage
        stack.pushInvisible(page("newContactPage"))
        compare(stack.depth, 3)
        compare(stack.currentPage, first)
    }

    function test_clear_hands_items_back() {
        var holder = Qt.createQmlObject("import QtQuick 2.15; Item {}", test)
        var borrowed = page("borrowed")
        borrowed.parent = holder
        stack.push(pageComponent)
        stack.push(borrowed)
        tryCompare(stack, "busy", false, 3000)
        stack.clear()
        compare(stack.depth, 0)
        compare(stack.currentPage, null)
        compare(borrowed.parent, holder)
        verify(!borrowed.visible)
        holder.destroy()
    }

    function test_relays_and_window_settings() {
        var p = stack.push(page("relay", { navBarVisible: true, pagestackbgVisible: true,
                                          actionMenuModel: ["x"], actionMenuPayload: [7] }))
        compare(window.navBarVisible, true)
        compare(window.pagestackbgVisible, true)
        verify(p.pageActive)
        relaySpy.clear()
        p.pageTitle = "Title"
        compare(relaySpy.count, 1)
        compare(relaySpy.signalArguments[0][0], "Title")

        triggeredSpy.target = p
        stack.emitActionMenuTriggered(7)
        compare(triggeredSpy.count, 1)
        iconSpy.target = p
        stack.emitActionMenuIconClicked(1, 2)
        compare(iconSpy.count, 0, "the page does not take menu-icon signals")
        p.allowActionMenuSignal = true
        stack.emitActionMenuIconClicked(1, 2)
        compare(iconSpy.count, 1)
    }

    function test_call_log_reaches_every_page() {
        stack.push([page("one"), page("two"), page("three")])
        window.callLogUpdated()
        for (var i = 0; i < stack.children.length; ++i) {
            var slot = stack.children[i]
            if (slot.page)
                compare(slot.page.callLogs, 1, slot.page.objectName)
        }
    }

    function test_logged_in_menu_data() {
        return [
            { tag: "logout accepted", item: 1, accept: true, logouts: 1, quits: 0 },
            { tag: "logout cancelled", item: 1, accept: false, logouts: 0, quits: 0 },
            { tag: "quit accepted", item: 2, accept: true, logouts: 0, quits: 1 },
            { tag: "quit cancelled", item: 2, accept: false, logouts: 0, quits: 0 },
        ]
    }

    function test_logged_in_menu(data) {
        window.logouts = 0
        var quitsBefore = mainWindow.recorder.callCount("quitApp")
        var p = stack.push(loggedInComponent)
        compare(p.actionMenuPayload, [1, 2])
        compare(window.navBarVisible, true)
        stack.emitActionMenuTriggered(data.item)
        compare(p.confirmDialog.status, DialogStatus.Opening)
        compare(p.menuAction, data.item === 1 ? "logout" : "quit")
        tryCompare(p.confirmDialog, "status", DialogStatus.Open, 5000)
        mouseClick(findChild(p.confirmDialog, data.accept ? "confirmOk" : "confirmCancel"))
        tryCompare(p.confirmDialog, "status", DialogStatus.Closed, 5000)
        compare(window.logouts, data.logouts)
        compare(mainWindow.recorder.callCount("quitApp") - quitsBefore, data.quits)
    }

    SignalSpy { id: relaySpy; target: stack; signalName: "newPageTitle" }
    SignalSpy { id: triggeredSpy; signalName: "actionMenuTriggered" }
    SignalSpy { id: iconSpy; signalName: "actionMenuIconClicked" }
}
