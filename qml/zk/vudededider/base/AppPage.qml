import QtQuick 2.15

// Base of every page: hands its settings to the shell window when it
// activates and relays the shell's signals to the page.
Item {
    id: page
    anchors.fill: parent
    anchors.topMargin: pageUsingFullScreen ? 0 : topItem.windowBarsHeight
    visible: false

    property string pageTitle: ""
    property variant actionMenuModel: []
    property variant actionMenuPayload: []
    property string actionMenuTitle: ""
    property string name: ""
    property bool actionMenuHighlightSelection: false
    property int actionMenuSelectedIndex: -1
    property bool actionMenuOpen: false
    property bool fullScreen: false
    property bool fullContent: false
    property bool pageUsingFullScreen: false
    property bool backButtonLocked: false
    property bool enableCustomActionMenu: false
    property bool allowActionMenuSignal: false
    property bool showSearch: false
    property bool disableSearch: false
    property bool fastPageSwitch: false
    property bool pageActive: false
    property bool navBarVisible: false
    property bool searchButtonVisible: false
    property bool pagestackbgVisible: false
    property string lockOrientationIn: ""

    readonly property var shellWindow: typeof window !== "undefined" && window
                                       && window.barsHeight !== undefined ? window : null

    signal actionMenuTriggered(variant selectedItem)
    signal actionMenuIconClicked(int mouseX, int mouseY)
    signal activating
    signal activated
    signal deactivating
    signal deactivated
    signal searchExtended()
    signal searchRetracted()
    signal search(string needle)
    signal searchPopup()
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
    signal callLogUpdated()
    signal smsMessagesUpdated()

    onActivating: {
        newFullScreen(fullScreen)
        newFullContent(fullContent)
        newPageTitle(pageTitle)
        if (shellWindow)
            shellWindow.actionMenuHighlightSelection = actionMenuHighlightSelection
        newActionMenuSelectedIndex(actionMenuSelectedIndex)
        newBackButtonLocked(backButtonLocked)
        if (shellWindow) {
            shellWindow.lockOrientationIn = lockOrientationIn
            shellWindow.pagestackbgVisible = pagestackbgVisible
        }
    }
    onActivated: {
        if (shellWindow)
            shellWindow.customActionMenu = enableCustomActionMenu
        newActionMenuModel(actionMenuModel)
        newActionMenuPayload(actionMenuPayload)
        newActionMenuTitle(actionMenuTitle)
        pageActive = true
        if (shellWindow) {
            shellWindow.navBarVisible = navBarVisible
            shellWindow.searchButtonVisible = searchButtonVisible
        }
    }
    onDeactivating: {
        actionMenuSelectedIndex = -1
        pageActive = false
    }

    onPageTitleChanged: newPageTitle(pageTitle)
    onFastPageSwitchChanged: newFastPageSwitch(fastPageSwitch)
    onFullScreenChanged: newFullScreen(fullScreen)
    onFullContentChanged: newFullContent(fullContent)
    onActionMenuOpenChanged: newActionMenuOpen(actionMenuOpen)
    onActionMenuSelectedIndexChanged: newActionMenuSelectedIndex(actionMenuSelectedIndex)
    onActionMenuModelChanged: newActionMenuModel(actionMenuModel)
    onActionMenuPayloadChanged: newActionMenuPayload(actionMenuPayload)
    onActionMenuTitleChanged: newActionMenuTitle(actionMenuTitle)
    onBackButtonLockedChanged: newBackButtonLocked(backButtonLocked)
    Component.onCompleted: newPageTitle(pageTitle)

    TopItem { id: topItem }

    Connections {
        target: page.shellWindow
        ignoreUnknownSignals: true
        function onSearch(needle) { if (page.pageActive) page.search(needle) }
        function onSearchExtended() { if (page.pageActive) page.searchExtended() }
        function onSearchRetracted() { if (page.pageActive) page.searchRetracted() }
        function onSearchPopup() { page.searchPopup() }
        function onCallLogUpdated() { page.callLogUpdated() }
        function onSmsMessagesUpdated() { page.smsMessagesUpdated() }
    }
}
