import QtQuick 2.15
import "PageStack.js" as Engine

// Pages by push, pop, replace and clear, and switching between pages that
// already live in the stack by their objectName.
Item {
    id: root
    anchors.fill: parent

    property string pageSwitchDirection: ""
    property int depth: 0
    property Item currentPage: null
    property Item toolBar: null
    property Item currentSlot: null
    readonly property bool busy: currentSlot !== null && currentSlot.busy

    signal newPageTitle(string pageTitle)
    signal newFastPageSwitch(bool fastPageSwitch)
    signal newFullScreen(bool fullScreen)
    signal newFullContent(bool fullContent)
    signal newActionMenuOpen(bool actionMenuOpen)
    signal newActionMenuSelectedIndex(int actionMenuSelectedIndex)
    signal newActionMenuModel(variant actionMenuModel)
    signal newActionMenuPayload(variant actionMenuPayload)
    signal newActionMenuTitle(string actionMenuTitle)
    signal newBackButtonLocked(bool backButtonLocked)

    function push(page) { return Engine.push(page, false, false) }
    function pushEx(page) { Engine.pushInvisible(page) }
    function pushInvisible(page) { Engine.pushInvisible(page) }
    function switchPage(name) { Engine.switchPage(name) }
    // The page of the stack named `name`, current or not; null when none is.
    function findPage(name) { return Engine.findPage(name) }
    function pop(page) { return Engine.pop(page, false) }
    function popEx(name) { Engine.popEx(name) }
    function replace(page) { return Engine.push(page, true, false) }
    function clear() { Engine.clear() }

    function transitionStarted(slot) { Engine.transitionStarted(slot) }
    function transitionEnded(slot) { Engine.transitionEnded(slot) }
    function slotRetired(slot) { Engine.slotRetired(slot) }

    function emitActionMenuTriggered(selectedItem) {
        if (currentPage && currentPage.pageActive)
            currentPage.actionMenuTriggered(selectedItem)
    }

    function emitActionMenuIconClicked(mouseX, mouseY) {
        if (currentPage && (currentPage.allowActionMenuSignal || currentPage.enableCustomActionMenu))
            currentPage.actionMenuIconClicked(mouseX, mouseY)
    }

    // A press while the current page slides in goes where it lands once the
    // page has arrived, for pages that take such presses (the dial pad).
    MouseArea {
        anchors.fill: parent
        z: 1000
        enabled: root.currentSlot !== null && root.currentSlot.x !== 0 && root.currentPage !== null
                 && typeof root.currentPage.pressWhileArriving === "function"
        onPressed: root.currentPage.pressWhileArriving(mouse.x, mouse.y)
    }

    onVisibleChanged: {
        if (currentPage)
            Engine.signalPage(currentPage, visible ? ["activating", "activated"]
                                                   : ["deactivating", "deactivated"])
    }

    // The relays follow whichever page is current.
    Connections {
        target: root.currentPage
        ignoreUnknownSignals: true
        function onNewPageTitle(pageTitle) { root.newPageTitle(pageTitle) }
        function onNewFastPageSwitch(fastPageSwitch) { root.newFastPageSwitch(fastPageSwitch) }
        function onNewFullScreen(fullScreen) { root.newFullScreen(fullScreen) }
        function onNewFullContent(fullContent) { root.newFullContent(fullContent) }
        function onNewActionMenuOpen(actionMenuOpen) { root.newActionMenuOpen(actionMenuOpen) }
        function onNewActionMenuSelectedIndex(actionMenuSelectedIndex) { root.newActionMenuSelectedIndex(actionMenuSelectedIndex) }
        function onNewActionMenuModel(actionMenuModel) { root.newActionMenuModel(actionMenuModel) }
        function onNewActionMenuPayload(actionMenuPayload) { root.newActionMenuPayload(actionMenuPayload) }
        function onNewActionMenuTitle(actionMenuTitle) { root.newActionMenuTitle(actionMenuTitle) }
        function onNewBackButtonLocked(backButtonLocked) { root.newBackButtonLocked(backButtonLocked) }
    }
}
