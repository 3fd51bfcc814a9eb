import QtQuick 2.15
import QtTest 1.2
import com.meego 1.0
import "qrc:/qml/zk/vudededider/base"
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support

// main.qml as the program loads it, with the engine and the main window
// faked: start-up, registration, credit, dialling, incoming calls, log-out
// and the frame's buttons.
TestCase {
    id: test
    name: "Shell"
    when: windowShown
    width: 260
    visible: true
    height: 590

    property var shell: null
    // The fake pages reach the shell by this name, as the real ones do.
    property var window: null

    // Stands in for the dial page and the other logged-in pages.
    Component {
        id: fakePage
        ZkLoggedInPage {
            id: fp
            property Item zkDialPage: fp
            property Item avatarRow: Item { visible: false }
            property string msisdn: ""
            property string callNumber: ""
            property int callDirection: 0
            property string callName: "unset"
            property string avatarPath: ""
            property alias messageDialog: md
            MessageDialog { id: md }
        }
    }

    property var madePages: []

    function pageNamed(name) {
        var page = fakePage.createObject(null, { objectName: name, navBarVisible: true })
        madePages.push(page)
        return page
    }

    // The dialer fake has a property of the recorder's method name.
    function count(recorder, name) {
        return recorder.calls.filter(function (c) { return c.indexOf(name + "(") === 0 }).length
    }

    function loadShell() {
        var c = Qt.createComponent("qrc:/qml/zk/vudededider/main.qml")
        compare(c.status, Component.Ready, c.errorString())
        var s = c.createObject(test)
        verify(s !== null)
        window = s
        return s
    }

    // The logged-in set, dial page current.
    function logIn() {
        shell.pageStack.clear()
        shell.pageStack.push([pageNamed("callHistoryPage"), pageNamed("contactsPage"),
                              pageNamed("newsPage"), pageNamed("dialPage")])
        tryCompare(shell.pageStack, "busy", false, 3000)
        shell.switchPage("dialPage")
        tryCompare(shell.pageStack, "busy", false, 3000)
        return shell.pageStack.currentPage
    }

    function init() {
        Support.iniConfigData(true)
        mainWindow.recorder.clearCalls()
        Dialer.clearCalls()
    }

    // The shell's start-up requests go to a closed loopback port; a request
    // of our own to the same port finishes after them, and only then may the
    // shell go (an answer arriving for a destroyed shell reaches a dead
    // script context).
    function settleWeb() {
        var xhr = new XMLHttpRequest()
        var done = false
        xhr.onreadystatechange = function () {
            if (xhr.readyState === XMLHttpRequest.DONE)
                done = true
        }
        xhr.open("GET", "http://127.0.0.1:9/settle")
        xhr.send()
        tryVerify(function () { return done }, 10000)
        wait(0)
    }

    // The pages go first, while the shell they reach is still whole.
    function cleanup() {
        if (shell) {
            settleWeb()
            shell.pageStack.clear()
            shell.destroy()
        }
        // Pages pushed as items go back to their owner (none) on clear.
        for (var i = 0; i < madePages.length; ++i)
            madePages[i].destroy()
        madePages = []
        shell = null
        wait(50)
    }

    function test_startup_data() {
        return [
            { tag: "default devices", capture: null, playback: null, agent: "1",
              expected: "app_restart(5060,-1,-1)", agentNumber: "1" },
            { tag: "stored devices", capture: "2", playback: "3", agent: "north-42-x",
              expected: "app_restart(5060,2,3)", agentNumber: "42" },
            { tag: "two-part agent", capture: "0", playback: "1", agent: "north-42",
              expected: "app_restart(5060,0,1)", agentNumber: "1" },
        ]
    }

    function test_startup(data) {
        if (data.capture !== null) {
            Support.updateConfigValue("capture_dev", data.capture)
            Support.updateConfigValue("playback_dev", data.playback)
        }
        mainWindow.recorder.setResult("getAgentName", data.agent)
        shell = loadShell()
        verify(mainWindow.recorder.calls.indexOf(
                   "modifyActionStr(Minimize,Maximize,Restore,Quit,Stay On Top,Zorvik Phone)") >= 0)
        compare(count(Dialer, "app_restart"), 1)
        verify(Dialer.calls.indexOf(data.expected) >= 0, Dialer.calls.join(" "))
        compare(shell.agentNumber, data.agentNumber)
        // Before registration the pre-log-in header shows.
        compare(shell.topMarginVisible, true)
        compare(shell.network, 1)
        compare(shell.sessionEpoch, 0)
        mainWindow.recorder.setResult("getAgentName", "1")
    }

    function test_registration_data() {
        return [
            { tag: "200 encrypted", code: 200, encrypt: true, credits: 1, key: "encrypt", header: false },
            { tag: "200 plain", code: 200, encrypt: false, credits: 1, key: "decrypt", header: false },
            { tag: "401", code: 401, encrypt: true, credits: 0, key: "decrypt", header: true },
            { tag: "408", code: 408, encrypt: true, credits: 0, key: "decrypt", header: true },
        ]
    }

    function test_registration(data) {
        shell = loadShell()
        Dialer.setResult("getEncryptEnable", data.encrypt)
        CallManager.emitRegStateChanged(data.code)
        compare(count(Dialer, "querycredit"), data.credits)
        compare(String(shell.encryptBtn.backgroundImage), "image://theme/" + data.key)
        compare(String(shell.encryptBtn.hoverImage), "image://theme/" + data.key)
        compare(shell.encryptBtn.tooltipText, data.key)
        compare(shell.topMarginVisible, data.header)
        Dialer.setResult("getEncryptEnable", false)
    }

    function test_every_registration_asks_for_credit() {
        shell = loadShell()
        CallManager.emitRegStateChanged(200)
        CallManager.emitRegStateChanged(200)
        compare(count(Dialer, "querycredit"), 2)
        CallManager.emitQueryState("12.50")
        compare(shell.labelCredit.text, "Credit:12.50")
    }

    function test_dial_data() {
        return [
            { tag: "plain", number: "1234", showMobile: false, network: 1, dialled: "1234" },
            { tag: "show mobile adds the prefix", number: "1234", showMobile: true, network: 2, dialled: "4561234" },
            { tag: "prefix already there", number: "4561234", showMobile: true, network: 1, dialled: "4561234" },
            { tag: "prefix without show mobile", number: "4561234", showMobile: false, network: 2, dialled: "4561234" },
        ]
    }

    function test_dial(data) {
        shell = loadShell()
        var dialPage = logIn()
        shell.switchPage("contactsPage")
        shell.showMobile = data.showMobile
        shell.network = data.network
        compare(shell.dial(data.number, 1), true)
        compare(shell.currentPage.objectName, "dialPage", "dialling goes to the dial page")
        compare(count(Dialer, "dial"), 0, "the number waits for the timer")
        tryCompare(Dialer, "lastCall", "dial(" + data.dialled + "," + data.network + ")", 5000)
        compare(count(Dialer, "dial"), 1)
        compare(dialPage.msisdn, data.number)
        compare(dialPage.callNumber, data.dialled)
        compare(dialPage.callDirection, 1)
        compare(dialPage.callName, "")
        compare(dialPage.avatarPath, "default-avatar")
    }

    function test_dial_blank_number() {
        shell = loadShell()
        var dialPage = logIn()
        compare(shell.dial("   ", 1), false)
        compare(dialPage.messageDialog.mesg, "No number specified!")
        compare(dialPage.messageDialog.state, "shown")
        verify(!shell.dialTimer.running)
    }

    // The engine's word that it goes on without a sound device reaches the
    // user in the notice over the account header, not in a box over the page
    // in front; it goes by itself, once.
    function test_no_sound_device_is_told() {
        shell = loadShell()
        var page = logIn()
        shell.noticeMs = 500
        var told = 0
        shell.wordTold.connect(function () { told += 1 })
        CallManager.emitNoSoundDevice()
        tryCompare(shell, "noticeText", "No sound device is available. Calls go on without sound.", 3000)
        tryVerify(function () { return shell.notice.height > 20 }, 3000, "the notice unrolled")
        compare(page.messageDialog.state, "hidden")
        tryCompare(shell, "noticeText", "", 5000)
        tryCompare(shell.notice, "height", 0, 3000)
        compare(told, 1)
    }

    function test_second_dial_wins() {
        shell = loadShell()
        logIn()
        shell.dial("111", 1)
        shell.dial("222", 1)
        tryCompare(Dialer, "lastCall", "dial(222,1)", 5000)
        wait(700)
        compare(count(Dialer, "dial"), 1)
    }

    function test_dial_finds_the_contact() {
        Support.createSipcontactsTable()
        Support.addContactLocal(0, 1, "export3_96", "Friends", "Ann", 0, "777", "777", 0)
        shell = loadShell()
        var dialPage = logIn()
        shell.showMobile = true
        shell.dial("777", 1)
        tryCompare(Dialer, "lastCall", "dial(456777,1)", 5000)
        compare(dialPage.callName, "Ann")
        compare(dialPage.avatarPath, "export3_96")
    }

    function test_incoming_call_data() {
        return [
            { tag: "display name", remote: "\"Bob\" <sip:123@sip.example>", number: "123" },
            { tag: "address only", remote: "<sip:4567@10.0.0.1:5060>", number: "4567" },
        ]
    }

    function test_incoming_call(data) {
        shell = loadShell()
        var dialPage = logIn()
        shell.switchPage("newsPage")
        CallManager.emitIncomingCall(data.remote)
        verify(mainWindow.recorder.calls.indexOf("show()") >= 0)
        verify(mainWindow.recorder.calls.indexOf("flashAnimate()") >= 0)
        compare(shell.currentPage.objectName, "dialPage")
        tryCompare(dialPage, "callNumber", data.number, 5000)
        compare(dialPage.callDirection, 3)
        verify(dialPage.avatarRow.visible)
        compare(dialPage.callName, "")
        compare(dialPage.avatarPath, "default-avatar")
        // The card goes into the dial page's loader a moment later.
        tryVerify(function () { return dialPage.dialingCall.item !== null; }, 5000, "the incoming-call card")
        var view = dialPage.dialingCall.item.view
        compare(view.state, "incoming")
        compare(view.callMsisdn, data.number)
        compare(view.avatarPath, "default-avatar")
        var card = dialPage.dialingCall.item
        compare(card.state, "shown")
        tryCompare(card, "opacity", 1, 3000)
        // The call ends: the card and its overlay go.
        view.reset()
        compare(card.state, "hidden")
        tryCompare(card, "visible", false, 3000)
        compare(count(Dialer, "dial"), 0)
    }

    function test_logout() {
        shell = loadShell()
        logIn()
        CallManager.emitRegStateChanged(200)
        shell.labelTitle.text = "alice"
        CallManager.emitQueryState("3")
        shell.changeBackground("c")
        tryCompare(shell.background, "source", "image://theme/c", 3000)
        var epoch = shell.sessionEpoch
        shell.logout()
        compare(shell.sessionEpoch, epoch + 1, "answers of the old session are dropped")
        compare(shell.labelTitle.text, "")
        compare(shell.labelCredit.text, "")
        compare(shell.labelPaytype.text, "")
        compare(count(Dialer, "logout"), 1)
        compare(shell.topMarginVisible, true)
        tryCompare(shell.background, "source", "image://theme/", 3000)
    }

    function test_page_change_sizes_the_window() {
        shell = loadShell()
        logIn()
        mainWindow.recorder.clearCalls()
        shell.switchPage("newsPage")
        compare(shell.currentIndex, 5)
        compare(shell.isNewsPage, true)
        compare(mainWindow.recorder.lastCall, "resizeTo(800,-1)")
        shell.switchPage("contactsPage")
        compare(shell.currentIndex, 1)
        compare(shell.selectedIndex, 1)
        compare(shell.isNewsPage, false)
        compare(mainWindow.recorder.lastCall, "normalize()")
        shell.switchPage("dialPage")
        compare(mainWindow.recorder.callCount("normalize"), 1, "only leaving the news page restores")
    }

    function test_navigation_bar_switches_pages() {
        shell = loadShell()
        logIn()
        compare(shell.navBarVisible, true)
        var area = findChild(shell, "nav_callHistoryPage")
        verify(area !== null)
        tryVerify(function () { return area.width > 0 && area.visible }, 3000)
        mouseClick(area)
        compare(shell.currentPage.objectName, "callHistoryPage")
        compare(shell.currentIndex, 2)
    }

    function test_title_bar_buttons() {
        shell = loadShell()
        var min = findChild(shell, "minimizeButtonArea")
        var max = findChild(shell, "maximizeButtonArea")
        mouseClick(min)
        compare(mainWindow.recorder.lastCall, "hide()")
        mouseClick(max)
        compare(mainWindow.recorder.lastCall, "showMaximizeAndResize()")
        compare(shell.titleBar.isMaximized, true)
        mouseDoubleClickSequence(shell.titleBar, 30, 10)
        compare(mainWindow.recorder.lastCall, "normalize()")
        compare(shell.titleBar.isMaximized, false)
    }

    function test_tool_bar_menu() {
        shell = loadShell()
        var dialPage = logIn()
        compare(shell.actionMenu.model, ["Logout", "Quit"])
        compare(shell.actionMenuTitle, "Ro Ruzed")
        mouseClick(findChild(shell, "settingsButton"))
        tryCompare(shell, "actionMenuPresent", true, 3000)
        // "Quit" carries the payload 2, which the page asks to confirm.
        shell.actionMenu.triggered(1)
        compare(dialPage.menuAction, "quit")
        compare(dialPage.confirmDialog.status, DialogStatus.Opening)
        tryCompare(shell, "actionMenuPresent", false, 3000)
    }

    // Pages made from the shell's page components reach the shell by its
    // id and carry their two dialogs.
    function test_page_component_makes_a_page() {
        shell = loadShell()
        var page = shell.pageStack.push(shell.themeSetupPageComponent)
        verify(page !== null)
        compare(page.objectName, "setupPage")
        compare(page.messageDialog.state, "hidden")
        compare(page.callContextDialog.state, "hidden")
        tryCompare(shell.pageStack, "busy", false, 3000)
        mouseClick(findChild(page, "theme_Apple"))
        tryCompare(shell.background, "source", "image://theme/01-purple-swirl", 3000)
        shell.showErrorMessage("No route")
        compare(page.messageDialog.mesg, "No route")
    }

    function test_missed_calls_dialog_data() {
        return [
            { tag: "none", count: 0, shown: false, height: 0 },
            { tag: "three", count: 3, shown: true, height: 3 * 62 + 43 },
            { tag: "nine", count: 9, shown: true, height: 5 * 62 + 43 },
        ]
    }

    function test_missed_calls_dialog(data) {
        shell = loadShell()
        CallManager.emitRegStateChanged(200)
        shell.missedCallNum = data.count
        mouseClick(findChild(shell, "missedCallsButton"))
        var dialog = shell.missedCallDialog.item
        verify(dialog !== null, "the missed-calls dialog is in the program")
        if (data.shown) {
            compare(dialog.missedCallCount, data.count)
            compare(shell.missedCallDialog.height, data.height)
            tryCompare(dialog, "visible", true, 3000)
        } else {
            compare(dialog.visible, false)
        }
    }

    function test_header_buttons() {
        shell = loadShell()
        CallManager.emitRegStateChanged(200)
        var showMobile = findChild(shell, "showMobileButton")
        mouseClick(showMobile)
        compare(shell.showMobile, true)
        compare(String(showMobile.backgroundImage), "image://theme/shownumber_enable")
        mouseClick(showMobile)
        compare(shell.showMobile, false)

        Dialer.setResult("getEncryptEnable", false)
        mouseClick(findChild(shell, "encryptButton"))
        compare(Dialer.lastCall, "setEncryptEnable(true)")
        compare(String(shell.encryptBtn.backgroundImage), "image://theme/decrypt",
                "the image waits for the next registration")
    }

    function test_theme_dialog() {
        Support.createAccountTable()
        Support.addAccount("alice", "pw", false, false, false, "sip.example")
        Support.updateAccountTheme("alice", "")
        shell = loadShell()
        shell.currentUser = "alice"
        CallManager.emitRegStateChanged(200)
        mouseClick(findChild(shell, "skinsButton"))
        tryCompare(shell.themeDialog, "opacity", 1, 3000)
        compare(shell.themeDialog.grid.currentIndex, 0)
        var f = findChild(shell.themeDialog, "theme_f")
        verify(f !== null)
        mouseMove(f, 5, 5)
        tryCompare(shell.background, "source", "image://theme/f", 3000)
        mouseClick(findChild(shell.themeDialog, "theme_c"))
        compare(Support.getAccountTheme("alice"), "c")
        compare(shell.themeDialog.grid.currentIndex, 1)
    }

    function test_error_message_fades_on_press() {
        shell = loadShell()
        var dialPage = logIn()
        shell.showErrorMessage("Boom")
        var dialog = dialPage.messageDialog
        compare(dialog.mesg, "Boom")
        tryCompare(dialog, "opacity", 1, 3000)
        mousePress(dialog, 5, 5)
        mouseRelease(dialog, 5, 5)
        compare(dialog.state, "hidden")
        tryCompare(dialog, "visible", false, 3000)
    }
}
