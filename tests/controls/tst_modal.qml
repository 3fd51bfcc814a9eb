import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// The overlay family in the shell's 260 x 590 window.
Item {
    id: test
    width: 260
    height: 590

    Item {
        id: page
        x: 20; y: 40; width: 100; height: 100
        clip: true

        ModalMessageBox {
            id: box
            title: "Delete"
            text: "Delete this entry?"
        }
        ListModalFog {
            id: list
            fogMaskVisible: false
            width: 100; height: 60
            modalSurfaceX: 30; modalSurfaceY: 200
            Rectangle { id: listBody; width: 100; height: 60; color: "white"; MouseArea { anchors.fill: parent } }
        }
    }

    UXButton { id: uxButton; x: 10; y: 500; text: "Save" }
    LayoutTextItem { id: layoutText; x: 10; y: 560; text: "Measure me" }
    SignalSpy { id: uxClicked; target: uxButton; signalName: "clicked" }

    TestCase {
    name: "Modal"
    when: windowShown

    SignalSpy { id: accepted; target: box; signalName: "accepted" }
    SignalSpy { id: rejected; target: box; signalName: "rejected" }
    SignalSpy { id: closed; target: box; signalName: "closed" }
    SignalSpy { id: hideFinished; target: box; signalName: "fogHideFinished" }
    SignalSpy { id: listRejected; target: list; signalName: "rejected" }

    function init() {
        box.fogClickable = false
        box.showAcceptButton = true
        box.showCancelButton = true
        accepted.clear(); rejected.clear(); closed.clear(); hideFinished.clear()
        listRejected.clear()
    }

    function cleanup() {
        if (box.visible) {
            box.hide()
            tryCompare(box, "visible", false)
        }
        if (list.visible) {
            list.hide()
            tryCompare(list, "visible", false)
        }
    }

    function openBox() {
        box.show()
        tryCompare(box, "opacity", 1)
    }

    function test_fog_covers_the_window_and_dialog_is_centred() {
        openBox()
        // Lifted out of the clipping page into the window's outermost item.
        compare(box.parent, test)
        compare(box.fogItem.parent, test)
        compare(box.fogItem.width, 260)
        compare(box.fogItem.height, 590)
        compare(box.width, 247)
        compare(box.height, 300)
        compare(box.x, 6.5)
        compare(box.y, 145)
        var ok = findChild(box, "acceptButton")
        var cancel = findChild(box, "cancelButton")
        verify(ok.visible && cancel.visible)
        // OK stands left of Cancel, 16 px apart.
        compare(cancel.x - (ok.x + ok.width), 16)
        compare(ok.height, 50)
    }

    function test_buttons_report_and_close_data() {
        return [
            { tag: "OK", button: "acceptButton", accepted: 1, rejected: 0 },
            { tag: "Cancel", button: "cancelButton", accepted: 0, rejected: 1 },
        ]
    }

    function test_buttons_report_and_close(data) {
        openBox()
        mouseClick(findChild(box, data.button))
        compare(accepted.count, data.accepted)
        compare(rejected.count, data.rejected)
        tryCompare(box, "visible", false)
        compare(closed.count, 1)
    }

    function test_closed_only_after_the_fade_out() {
        openBox()
        box.hide()
        compare(closed.count, 0)
        verify(box.visible)
        tryCompare(closed, "count", 1)
        compare(hideFinished.count, 1)
        compare(box.opacity, 0)
        verify(!box.visible)
    }

    function test_fog_click_data() {
        return [
            { tag: "clickable fog, beside the dialog", clickable: true, x: 3, y: 3, closes: true },
            { tag: "clickable fog, on the dialog", clickable: true, x: 130, y: 200, closes: false },
            { tag: "fixed fog", clickable: false, x: 3, y: 3, closes: false },
        ]
    }

    function test_fog_click(data) {
        box.fogClickable = data.clickable
        openBox()
        mouseClick(test, data.x, data.y)
        compare(rejected.count, data.closes ? 1 : 0)
        if (data.closes)
            tryCompare(box, "visible", false)
        else {
            wait(50)
            verify(box.visible)
            compare(box.opacity, 1)
        }
    }

    function test_lone_cancel_when_both_buttons_hidden() {
        box.showAcceptButton = false
        box.showCancelButton = false
        openBox()
        var ok = findChild(box, "acceptButton")
        var cancel = findChild(box, "cancelButton")
        verify(!ok.visible)
        verify(cancel.visible)
        var centre = cancel.mapToItem(box, cancel.width / 2, 0).x
        fuzzyCompare(centre, box.width / 2, 1)
        mouseClick(cancel)
        compare(rejected.count, 1)
    }

    function test_list_fog_without_mask_still_closes_on_outside_click() {
        list.show()
        tryCompare(list, "opacity", 1)
        var p = listBody.mapToItem(test, 0, 0)
        compare(p.x, list.x + 30)
        compare(p.y, list.y + 200)
        mouseClick(listBody)
        verify(list.visible)
        mouseClick(test, 250, 580)
        compare(listRejected.count, 1)
        tryCompare(list, "visible", false)
    }

    function test_layout_text_clamps_data() {
        return [
            { tag: "free", minW: 0, maxW: 10000, minH: 0, maxH: 10000 },
            { tag: "capped width", minW: 0, maxW: 20, minH: 0, maxH: 10000, w: 20 },
            { tag: "raised width", minW: 300, maxW: 10000, minH: 0, maxH: 10000, w: 300 },
            { tag: "capped height", minW: 0, maxW: 10000, minH: 0, maxH: 5, h: 5 },
            { tag: "negative limits stay at 0", minW: -50, maxW: -10, minH: 0, maxH: 10000, w: 0 },
        ]
    }

    function test_layout_text_clamps(data) {
        layoutText.minWidth = data.minW
        layoutText.maxWidth = data.maxW
        layoutText.minHeight = data.minH
        layoutText.maxHeight = data.maxH
        if (data.w !== undefined)
            compare(layoutText.dynamicWidth, data.w)
        else
            verify(layoutText.dynamicWidth > 20)
        if (data.h !== undefined)
            compare(layoutText.dynamicHeight, data.h)
        compare(layoutText.width, layoutText.dynamicWidth)
        compare(layoutText.height, layoutText.dynamicHeight)
    }

    function test_ux_button_looks_and_size() {
        uxButton.active = false
        compare(uxButton.width, uxButton.implicitWidth)
        var label = null
        for (var i = 0; i < uxButton.children.length; ++i)
            if (uxButton.children[i].dynamicWidth !== undefined)
                label = uxButton.children[i]
        compare(uxButton.width, label.dynamicWidth + 20)
        var bg = uxButton.children[0]
        compare(String(bg.source), "image://theme/button")
        mousePress(uxButton)
        compare(String(bg.source), "image://theme/button-pressed")
        uxButton.active = true
        mouseRelease(uxButton)
        compare(uxClicked.count, 1)
        compare(String(bg.source), "image://theme/button-default")
        uxButton.active = false
        compare(String(bg.source), "image://theme/button")
        uxButton.enabled = false
        compare(uxButton.opacity, 0.5)
        uxButton.enabled = true
    }
    }
}
