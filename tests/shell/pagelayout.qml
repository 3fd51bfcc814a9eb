import QtQuick 2.15
import QtTest 1.2
import com.meego 1.0
import "qrc:/qml/zk/vudededider/base"
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo

// The real pages in main.qml at the window's real size, judged by what a
// user sees of them: every control checked lies inside the window and its
// clipping parents, has a size, and takes a click at its centre.
TestCase {
    id: test
    name: "PageLayout"
    when: windowShown
    width: 260
    height: 590
    visible: true

    property var shell: null
    // The pages reach the shell and its style by these names, as in main.qml.
    property var window: null
    MeeGoTouchStyle { id: style }

    PageComponent { id: callHistoryPageComponent; pageType: "ZkCallHistoryPage"; pageName: "callHistoryPage" }
    PageComponent { id: contactsPageComponent; pageType: "ZkContactsPage"; pageName: "contactsPage" }
    PageComponent { id: contactEntryComponent; pageType: "ContactEntryView"; pageName: "newContactPage" }
    PageComponent { id: callbackPageComponent; pageType: "ZkCallbackPage"; pageName: "callbackPage" }
    PageComponent { id: smsPageComponent; pageType: "ZkSmsPage"; pageName: "smsPage" }
    PageComponent { id: newsPageComponent; pageType: "ZkNewsPage"; pageName: "newsPage" }
    PageComponent { id: dialPageComponent; pageType: "ZkDialPage"; pageName: "dialPage"; selfAlias: "zkDialPage" }

    readonly property var faultTexts: ["TypeError", "ReferenceError", "Binding loop"]

    function faultLines() {
        return faultTexts.map(function (t) { return t + ":" + testHelper.countLines(t) }).join(" ")
    }

    function loadShell() {
        var c = Qt.createComponent("qrc:/qml/zk/vudededider/main.qml")
        compare(c.status, Component.Ready, c.errorString())
        var s = c.createObject(test)
        verify(s !== null)
        window = s
        return s
    }

    // The start-up lookups answered, so none reaches a destroyed shell.
    function settleWeb() {
        tryVerify(function () { return shell.pendingRequests.length === 0 }, 15000,
                  "web requests still waiting for their answers")
    }

    function waitIdle() {
        tryCompare(shell.pageStack, "busy", false, 5000)
    }

    // What the log-in page does after a successful registration.
    function waitLoginPage() {
        tryVerify(function () {
            return shell.pageStack.currentPage && shell.pageStack.currentPage.objectName === "loginPage"
        }, 10000, "the log-in page did not come up")
        waitIdle()
    }

    function logIn() {
        waitLoginPage()
        window.currentUser = "13800138000"
        CallManager.emitRegStateChanged(200)
        shell.switchBook(callHistoryPageComponent)
        shell.addPage([contactsPageComponent, callbackPageComponent, smsPageComponent,
                       newsPageComponent, dialPageComponent, contactEntryComponent])
        waitIdle()
        shell.switchPage("dialPage")
        waitIdle()
    }

    function show(name) {
        shell.switchPage(name)
        waitIdle()
        var page = shell.pageStack.currentPage
        compare(page.objectName, name)
        // The slide-in of the page and of its tabs.
        wait(700)
        return page
    }

    function seen(item, what) {
        var why = Geo.unreachable(item)
        verify(why === "", what + ": " + why)
    }

    function init() {
        Support.iniConfigData(true)
        shell = loadShell()
    }

    function cleanup() {
        if (shell) {
            settleWeb()
            shell.pageStack.clear()
            shell.destroy()
        }
        shell = null
        window = null
        wait(50)
    }

    // Waits until every page of the list is gone, so whatever their
    // teardown prints has been printed.
    function waitGone(pages, what) {
        tryVerify(function () {
            // A destroyed page's wrapper answers no properties.
            return pages.every(function (p) { return !p || p.objectName === undefined })
        }, 10000, what + " not destroyed")
        wait(50)
    }

    function stackPages() {
        var out = []
        var slots = shell.pageStack.children
        for (var i = 0; i < slots.length; ++i)
            if (slots[i].page)
                out.push(slots[i].page)
        return out
    }

    // The log-in page replaced at log-in, the logged-in pages replaced at
    // log-out, the whole tree destroyed as on a language change: none of
    // these teardowns may print script errors.
    function test_page_teardown_prints_no_script_errors() {
        var before = faultLines()
        waitLoginPage()
        var loginPages = stackPages()
        verify(loginPages.length > 0)
        logIn()
        waitGone(loginPages, "the log-in page")
        compare(faultLines(), before, "log-in")

        shell.switchPage("smsPage")
        waitIdle()
        var sessionPages = stackPages()
        compare(sessionPages.length, 7)
        shell.logout()
        waitIdle()
        waitGone(sessionPages, "the logged-in pages")
        compare(faultLines(), before, "log-out")

        settleWeb()
        var all = stackPages()
        shell.destroy()
        shell = null
        waitGone(all, "the log-in page of the reloaded tree")
        compare(faultLines(), before, "the whole tree")
    }
}
