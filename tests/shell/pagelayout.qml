import QtQuick 2.15
import QtTest 1.2
import com.meego 1.0
import "qrc:/qml/zk/vudededider/base"
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo
import "../pages8/helpers.js" as H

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
    // In the program the shell is the scene's outermost item, where the
    // pages read the height of the window's bars; here this item is.
    property int barsHeight: 0
    property int topDecorationHeight: 0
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

    // As the program's view does, the shell is stretched over the window.
    function loadShell() {
        var c = Qt.createComponent("qrc:/qml/zk/vudededider/main.qml")
        compare(c.status, Component.Ready, c.errorString())
        var s = c.createObject(test, { width: test.width, height: test.height })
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
        // The account header of a registered session.
        shell.setTopMarginVisible(false)
        shell.switchBook(callHistoryPageComponent)
        shell.addPage([contactsPageComponent, callbackPageComponent, smsPageComponent,
                       newsPageComponent, dialPageComponent, contactEntryComponent])
        waitIdle()
        shell.switchPage("dialPage")
        waitIdle()
    }

    // Waits until nothing under `item` has moved or faded for a few polls
    // in a row, so that the checks see where things come to rest.
    function settle(item, what) {
        var last = "", still = 0
        tryVerify(function () {
            var now = Geo.layoutKey(item)
            still = now === last ? still + 1 : 0
            last = now
            return still >= 4
        }, 10000, (what || "the page") + " still moving")
    }

    // Waits until `check` (a function giving "" when all is well, else why
    // not) passes, and fails with its last answer when it never does.
    function holds(check, what) {
        var why = check()
        for (var i = 0; i < 100 && why !== ""; ++i) {
            wait(50)
            why = check()
        }
        verify(why === "", what + ": " + why)
    }

    function show(name) {
        shell.switchPage(name)
        waitIdle()
        var page = shell.pageStack.currentPage
        compare(page.objectName, name)
        // The slide-in of the page and of its tabs.
        settle(page, name)
        return page
    }

    function seen(item, what) {
        holds(function () { return Geo.unreachable(item) }, what)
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
        barsHeight = 0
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

    // --- what the user sees of the pages --------------------------------

    function seeData() {
        var user = "13800138000"
        window.currentUser = user
        Support.createAccountTable()
        if (!Support.accountExists(user))
            Support.addAccount(user, "", false, false, false, "")
        var account = Support.getAccountIdByName(user)
        Support.deleteUserContacts(account)
        Support.insertCalllog("export1_96", "", "0", 1, 1, 0)
        H.clear("calllog")
        Support.addContactLocal(1, account, "export2_96", "Friends", "Ann", 1, "1001", "", 11)
        Support.addContactLocal(1, account, "export3_96", "Friends",
                                "Bartholomew Maximilian Montgomery-Smythe", 1, "13800138000123", "", 12)
        Support.addContactLocal(1, account, "export4_96", "Friends", "Cid", 1, "1003", "", 13)
        window.currentUser = user
        Support.insertCalllog("export2_96", "Ann", "1001", 1, 1000000, 61)
    }

    function rectOf(item) {
        return Geo.visibleRect(item)
    }

    function below(upper, lower) {
        var a = rectOf(upper), b = rectOf(lower)
        return b.y >= a.y + a.height - 0.5
    }

    // Each control of the form pages: inside the window, with a size, and
    // taking a click at its centre.
    function test_form_controls_reachable_data() {
        return [
            { tag: "sms form", page: "smsPage", names: ["receiverField", "addReceiverButton", "contentEdit",
                                                        "signatureCombo", "sendButton", "resetButton"] },
            { tag: "call-back form", page: "callbackPage", names: ["callerCombo", "destinationEntry",
                                                                  "dialButton", "resetButton"] },
            { tag: "contact entry", page: "newContactPage", names: ["nameInput", "numberInput", "groupCombo",
                                                                   "avatarCombo", "saveButton", "backButton"] },
        ]
    }

    function test_form_controls_reachable(data) {
        seeData()
        logIn()
        var page = show(data.page)
        for (var i = 0; i < data.names.length; ++i)
            seen(Geo.find(page, data.names[i]), data.page + " " + data.names[i])
    }

    // A message of two lines in the info bar of a form page shows whole.
    function test_info_bars_show_whole_data() {
        return [
            { tag: "sms", page: "smsPage", text: "Please select contact first" },
            { tag: "call-back", page: "callbackPage", text: "The destination number is not in service" },
            { tag: "contact entry", page: "newContactPage", text: "Please fill contact name first" },
        ]
    }

    function test_info_bars_show_whole(data) {
        logIn()
        var page = show(data.page)
        page.infoBar.text = "<center>" + data.text + "</center>"
        page.infoBar.show()
        tryVerify(function () { return page.infoBar.height > 30 }, 3000, "a message of two lines")
        settle(page.infoBar, "the info bar")
        seen(page.infoBar, "the info bar")
    }

    // The rows of the call history fill its tabs: the log's row shows in
    // "All" and in "Dialed", and the slide-in of a tab starts off to the right.
    function test_history_rows_show_in_their_tabs() {
        seeData()
        logIn()
        var page = show("callHistoryPage")
        compare(Support.getAllCallLogRs().rows.length, 1, "the call log")
        tryCompare(page.allModel, "count", 1, 5000)
        var tabs = Geo.find(page, "historyTabs")
        var headers = Geo.findAll(tabs, "tab")
        compare(headers.length, 4)
        seen(headers[1], "the Dialed tab")
        mouseClick(headers[1])
        var list = Geo.find(page, "dialedTab").view
        verify(list.x > 0, "the list slides in from the right, from x " + list.x)
        tryCompare(list, "x", 0, 2000)
        settle(list, "the Dialed list")
        var rows = Geo.findAll(list, "numberText")
        compare(rows.length, 1)
        seen(rows[0], "the dialled number")
        compare(rows[0].text, "1001")
    }

    // A click anywhere in the message box starts typing there.
    function test_sms_content_box_takes_the_click() {
        logIn()
        var page = show("smsPage")
        var box = Geo.find(page, "contentBox")
        seen(box, "the message box")
        mouseClick(box, box.width / 2, box.height - 10)
        tryVerify(function () { return page.contentText.activeFocus }, 2000, "the message text has no focus")
    }

    // "Sms History" shows the history, not the form.
    function test_sms_history_tab_hides_the_form() {
        seeData()
        logIn()
        var page = show("smsPage")
        page.tabs.current = 1
        settle(page, "the history tab")
        holds(function () { return Geo.unreachable(Geo.find(page, "sendButton")) === "" ? "shown" : "" },
              "the form")
        seen(page.historyList, "the history list")
        page.tabs.current = 0
        settle(page, "the form tab")
        seen(Geo.find(page, "sendButton"), "the send button")
    }

    // The SMS form's info bar comes last, centred under Send and Reset. The
    // service's answer stays there until it is clicked; a message of two
    // lines takes its room from the message box, never lying over the form.
    function test_sms_info_bar_under_the_buttons() {
        logIn()
        var page = show("smsPage")
        var bar = page.infoBar
        var form = ["receiverField", "addReceiverButton", "contentBox", "signatureCombo", "sendButton",
                    "resetButton"].map(function (n) { return Geo.find(page, n) })
        var box = form[2], send = form[4], reset = form[5]
        var fullHeight = box.height
        testHelper.control("POST", "/rule", JSON.stringify({
            role: "related", path: "/wap/interface/SmsInterface.jsp", body: "3,Not enough balance to send",
            times: 1 }))
        page.receivers.current = "1001"
        page.contentText.text = "hello"
        page.send()
        tryCompare(bar, "text", "Not enough balance to send", 20000)
        settle(page, "the info bar")
        verify(bar.height > 30, "a message of two lines: the bar is " + bar.height + " high")
        seen(bar, "the info bar")

        var b = rectOf(bar), s = rectOf(send), r = rectOf(reset)
        verify(b.y >= Math.max(s.y + s.height, r.y + r.height), "the bar's top " + b.y + " lies above the buttons' foot "
               + Math.max(s.y + s.height, r.y + r.height))
        compare(Math.round(b.width), 200)
        verify(Math.abs(b.x + b.width / 2 - (s.x + r.x + r.width) / 2) <= 1, "the bar is not centred under the buttons: "
               + Geo.describe(b) + " under " + Geo.describe(s) + " " + Geo.describe(r))
        for (var i = 0; i < form.length; ++i) {
            compare(Geo.overlapping(bar, form[i]), "", "the bar over " + form[i].objectName)
            seen(form[i], form[i].objectName + " beside the message")
        }
        verify(box.height < fullHeight, "the message box gave no room: " + box.height)
        for (i = 1; i < form.length; ++i)
            compare(Geo.overlapping(form[i - 1], form[i]), "", form[i - 1].objectName + " and " + form[i].objectName)

        // A click rolls it up, and the message box is whole again.
        mouseClick(bar)
        tryCompare(bar, "height", 0, 3000)
        tryCompare(box, "height", fullHeight, 3000)
    }

    // The pickers open under the field they serve, wholly inside the
    // window, their search field reachable and their rows whole.
    function test_contact_pickers_open_under_their_field_data() {
        return [
            { tag: "dial pad", page: "dialPage", open: function (p) { p.numPad.openPicker(false); return p.numPad.picker },
              field: function (p) { return p.numPad.entry } },
            { tag: "call-back", page: "callbackPage", open: function (p) { p.destination.addressBookClicked(); return p.picker },
              field: function (p) { return p.destination } },
            { tag: "sms receivers", page: "smsPage", open: function (p) { p.openPicker(); return p.picker },
              field: function (p) { return p.receivers } },
        ]
    }

    function test_contact_pickers_open_under_their_field(data) {
        seeData()
        logIn()
        var page = show(data.page)
        var picker = data.open(page)
        tryCompare(picker, "opacity", 1, 3000)
        var field = data.field(page)
        var surface = picker.surface
        compare(Geo.unreachable(surface), "", "the picker")
        var f = rectOf(field), r = rectOf(surface)
        verify(Math.abs(r.y - (f.y + f.height)) <= 1, "the picker's top " + r.y + " is not the field's bottom "
               + (f.y + f.height))
        seen(picker.search, "the picker's search field")
        var texts = Geo.findAll(picker.list, "pickerRowText")
        compare(texts.length, 3)
        for (var i = 0; i < texts.length; ++i) {
            compare(Geo.unreachable(texts[i].parent), "", "row " + i)
            var t = rectOf(texts[i])
            verify(t.width > 0 && t.x + t.width <= r.x + r.width, "row " + i + " text runs out of the picker")
            var check = Geo.find(texts[i].parent, "pickerRowCheck")
            if (check.visible) {
                compare(Geo.overlapping(texts[i], check), "", "row " + i + " text under its check box")
                seen(check, "row " + i + " check box")
            }
        }
        var longRow = texts.filter(function (t) { return t.text.indexOf("Bartholomew") === 0 })[0]
        verify(longRow.truncated, "the long row is elided")
        picker.hide()
        tryCompare(picker, "visible", false, 3000)
    }

    // --- rows that show a name and a number -------------------------------

    // A long and a short name, each with numbers of 11 digits, 17 characters
    // (a 15-digit E.164 number with its "00"), 18 and 22 digits; every
    // number holds `numberNeedle`.
    readonly property string numberNeedle: "1391234567"
    function namedNumbers() {
        var out = []
        var names = ["Bartholomew Maximilian Featherstonehaugh-Smythe", "Ann"]
        var numbers = ["13912345678", "00861391234567890", "861391234567890123", "8613912345678901234567"]
        for (var n = 0; n < names.length; ++n)
            for (var d = 0; d < numbers.length; ++d)
                out.push({ name: names[n], number: numbers[d] })
        return out
    }

    function seeNamedNumbers() {
        var user = "13800138000"
        window.currentUser = user
        Support.createAccountTable()
        if (!Support.accountExists(user))
            Support.addAccount(user, "", false, false, false, "")
        var account = Support.getAccountIdByName(user)
        Support.deleteUserContacts(account)
        var people = namedNumbers()
        for (var i = 0; i < people.length; ++i)
            Support.addContactLocal(1, account, "export2_96", "Friends", people[i].name, 1, people[i].number, "", 40 + i)
    }

    // The rows of a list, each made and laid out in turn: fn(contact, row).
    function eachListRow(list, fn) {
        tryVerify(function () { return list.count === namedNumbers().length }, 5000,
                  "rows listed: " + list.count)
        for (var i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            var row = null
            tryVerify(function () { row = list.itemAtIndex(i); return row !== null && row.width > 0 }, 3000,
                      "row " + i + " made")
            var m = list.model.get(i)
            fn({ name: m.name, number: m.e164 }, row)
        }
    }

    // Everything wrong with one row's name and number, painted where the
    // user sees them: the number whole and at a size read at a glance, the
    // name giving way to it, neither painted past the row nor over the
    // other or over a control beside them.
    function nameAndNumberProblems(contact, row, name, number, controls) {
        var problems = []
        var box = { x: 0, y: 0, width: row.width, height: row.height }
        var n = Geo.paintedRect(number, row)
        if (number.text.indexOf(contact.number) < 0 || number.truncated)
            problems.push("the number cut: '" + number.text + "'" + (number.truncated ? " elided" : ""))
        if (number.contentWidth > number.width + 0.5)
            problems.push("the number painted " + Math.round(number.contentWidth) + " px wide in its "
                          + Math.round(number.width) + " px")
        if (!Geo.contains(box, n))
            problems.push("the number painted at " + Geo.describe(n) + " past its row " + Geo.describe(box))
        if (contact.number.length <= 17 && number.contentWidth < 0.7 * number.implicitWidth)
            problems.push("the number shrunk to " + Math.round(number.contentWidth) + " px of "
                          + Math.round(number.implicitWidth))
        var nameShown = Geo.effectivelyShown(name) && name.text !== ""
        if (nameShown) {
            var m = Geo.paintedRect(name, row)
            if (name.contentWidth > name.width + 0.5)
                problems.push("the name painted " + Math.round(name.contentWidth) + " px wide in its "
                              + Math.round(name.width) + " px")
            if (!Geo.contains(box, m))
                problems.push("the name painted at " + Geo.describe(m) + " past its row " + Geo.describe(box))
            // Line boxes a little taller than their letters may touch.
            var o = Geo.intersect(m, n)
            if (o.width > 2 && o.height > 2)
                problems.push("the name painted at " + Geo.describe(m) + " over the number at " + Geo.describe(n))
        }
        // Beside a number of 11 digits there is room for either name.
        if (contact.number.length === 11 && !nameShown)
            problems.push("the name left out beside " + contact.number)
        if (contact.number.length === 11 && contact.name.length <= 3 && name.truncated)
            problems.push("the short name cut: '" + name.text + "'")
        for (var i = 0; i < controls.length; ++i) {
            var c = Geo.rectIn(controls[i], row)
            var under = [["number", n]]
            if (nameShown)
                under.push(["name", Geo.paintedRect(name, row)])
            for (var u = 0; u < under.length; ++u) {
                var hit = Geo.intersect(under[u][1], c)
                if (hit.width > 0.5 && hit.height > 0.5)
                    problems.push("the " + under[u][0] + " painted under " + controls[i].objectName + " at "
                                  + Geo.describe(hit))
            }
        }
        return problems
    }

    // In every row that shows a contact's name and number, at the window's
    // size: numbers of up to 17 characters whole, longer ones smaller but
    // whole, the name in the room left, nothing painted under another text
    // or control. The pickers' and search results' rows, the contact
    // list's rows, the dial pad's caller line and the in-call side's.
    function test_names_give_way_to_whole_numbers_data() {
        function pickerRows(open) {
            return function (page) {
                var picker = open(page)
                tryCompare(picker, "opacity", 1, 3000)
                eachListRow(picker.list, function (contact, row) {
                    var line = Geo.find(row, "pickerRowText")
                    var check = Geo.find(row, "pickerRowCheck")
                    var controls = check.visible ? [check] : []
                    report(contact, row, Geo.find(line, "nameText"), Geo.find(line, "numberText"), controls)
                })
                picker.hide()
                tryCompare(picker, "visible", false, 3000)
            }
        }
        return [
            { tag: "dial pad picker", page: "dialPage",
              rows: pickerRows(function (p) { p.numPad.openPicker(false); return p.numPad.picker }) },
            { tag: "call-back picker", page: "callbackPage",
              rows: pickerRows(function (p) { p.destination.addressBookClicked(); return p.picker }) },
            { tag: "sms receivers picker", page: "smsPage",
              rows: pickerRows(function (p) { p.openPicker(); return p.picker }) },
            { tag: "contact search results", page: "contactsPage", rows: function (page) {
                var search = Geo.find(page, "contactSearch")
                search.current = numberNeedle
                tryCompare(search.list, "opacity", 1, 3000)
                eachListRow(Geo.find(search.list.__helper, "resultView"), function (contact, row) {
                    var line = Geo.find(row, "resultText")
                    report(contact, row, Geo.find(line, "nameText"), Geo.find(line, "numberText"), [])
                })
                search.current = ""
            } },
            { tag: "contact list rows", page: "contactsPage", rows: function (page) {
                // Rows are made only where the list shows them: it is
                // scrolled down until every contact has been seen.
                var groups = Geo.find(page, "groupList")
                tryVerify(function () { return groups.count > 0 }, 3000)
                groups.itemAtIndex(0).expanded = true
                settle(groups, "the opened group")
                var seenIds = {}, looked = 0
                for (var step = 0; step < 20 && looked < namedNumbers().length; ++step) {
                    waitForRendering(groups)
                    Geo.findAll(groups, "contactRow").forEach(function (row) {
                        var r = Geo.visibleRect(row)
                        if (seenIds[row.contactId] || r.height < row.height - 0.5)
                            return
                        seenIds[row.contactId] = true
                        ++looked
                        report({ name: row.name, number: row.number }, row, Geo.find(row, "nameText"),
                               Geo.find(row, "numberText"), [])
                    })
                    groups.contentY = Math.min(groups.contentY + groups.height / 2,
                                               Math.max(0, groups.contentHeight - groups.height))
                }
                compare(looked, namedNumbers().length, "contact rows seen")
            } },
            { tag: "dial pad caller line", page: "dialPage", rows: function (page) {
                var pad = page.numPad
                pad.callerLine.open = true
                tryCompare(pad.callerLine, "height", 60, 3000)
                var line = Geo.find(pad.callerLine, "callerNameText")
                namedNumbers().forEach(function (contact) {
                    pad.callName = contact.name
                    pad.callerLabelText = contact.number
                    waitForRendering(pad.callerLine)
                    report(contact, pad.callerLine, Geo.find(line, "nameText"), Geo.find(line, "numberText"), [])
                })
                pad.reset()
                pad.callerLine.open = false
            } },
            { tag: "in-call caller lines", page: "dialPage", rows: function (page) {
                var pad = page.inCallPad
                page.flipable.state = "back"
                tryVerify(function () { return page.flipable.transform[0].angle === 180 }, 3000, "the card turned")
                namedNumbers().forEach(function (contact) {
                    pad.callName = contact.name
                    pad.callerLabelText = contact.number
                    // The column places its lines when it is next drawn.
                    waitForRendering(pad.avatarRow)
                    report(contact, pad.avatarRow, Geo.find(pad.avatarRow, "callerName"),
                           Geo.find(pad.avatarRow, "callerNumber"), [])
                })
                pad.reset()
                page.flipable.state = ""
            } },
        ]
    }

    property var rowProblems: []
    function report(contact, row, name, number, controls) {
        verify(name !== null && number !== null, "the row's name and number texts")
        var problems = nameAndNumberProblems(contact, row, name, number, controls)
        for (var i = 0; i < problems.length; ++i)
            rowProblems.push(contact.name.substring(0, 11) + " with " + contact.number.length + " digits: "
                             + problems[i])
    }

    function test_names_give_way_to_whole_numbers(data) {
        seeNamedNumbers()
        logIn()
        var page = show(data.page)
        rowProblems = []
        data.rows(page)
        compare(rowProblems, [], data.tag)
    }

    // A call as the shell places it, on a dial page new to the session:
    // the caller line gets the number first and the contact's name after
    // it, so beside a number that fills the line the name never had room.
    // It is not drawn, no longer whole under the number.
    function test_caller_line_named_after_its_number_data() {
        var name = "Bartholomew Maximilian Featherstonehaugh-Smythe"
        return [
            { tag: "11 digits", name: name, number: "13912345678" },
            { tag: "18 digits", name: name, number: "861391234567890123" },
            { tag: "22 digits", name: name, number: "8613912345678901234567" },
            { tag: "22 digits, short name", name: "Ann", number: "8613912345678901234567" },
        ]
    }

    function test_caller_line_named_after_its_number(data) {
        var user = "13800138000"
        window.currentUser = user
        Support.createAccountTable()
        if (!Support.accountExists(user))
            Support.addAccount(user, "", false, false, false, "")
        var account = Support.getAccountIdByName(user)
        Support.deleteUserContacts(account)
        Support.addContactLocal(1, account, "export2_96", "Friends", data.name, 1, data.number, "", 40)
        logIn()
        var page = show("dialPage")
        var pad = page.numPad
        verify(shell.dial(data.number, 1))
        tryCompare(page, "callName", data.name, 3000)
        compare(pad.callName, data.name)
        // A call-state change opens the line.
        pad.callerLine.open = true
        tryCompare(pad.callerLine, "height", 60, 3000)
        waitForRendering(pad.callerLine)
        var line = Geo.find(pad.callerLine, "callerNameText")
        rowProblems = []
        report({ name: data.name, number: data.number }, pad.callerLine, Geo.find(line, "nameText"),
               Geo.find(line, "numberText"), [])
        compare(rowProblems, [], data.tag)
    }

    // The missed-calls dialog lies over the page area, under the header.
    function test_missed_calls_dialog_under_the_header() {
        seeData()
        Support.insertCalllog("export2_96", "", "1002", 3, 1001000, 0)
        logIn()
        show("dialPage")
        shell.missedCallNum = 2
        shell.missedCallDialog.showCount(2)
        var dialog = shell.missedCallDialog.item
        tryCompare(dialog, "opacity", 1, 3000)
        var d = rectOf(dialog), area = rectOf(shell.pageStack)
        verify(d.y >= area.y - 0.5, "the dialog's top " + d.y + " lies above the page area's " + area.y)
        compare(Geo.overlapping(dialog, shell.titleBar), "", "over the title bar")
        compare(d.height, 2 * 62 + 43)
        var calls = Geo.findAll(dialog, "numberText")
        compare(calls.length, 2)
        seen(calls[1].parent.parent, "a missed-call row")
        dialog.ignoreAll()
        tryCompare(dialog, "visible", false, 3000)
    }

    // Contact rows: a long name ends in an ellipsis inside the row, and the
    // buttons shown on hover leave the number free.
    function test_contact_rows_keep_their_texts_apart() {
        seeData()
        logIn()
        var page = show("contactsPage")
        var groups = Geo.find(page, "groupList")
        tryVerify(function () { return groups.count > 0 }, 3000)
        groups.itemAtIndex(0).expanded = true
        settle(groups, "the opened group")
        var list = groups
        var numbers = Geo.findAll(list, "numberText")
        verify(numbers.length === 3, "contact rows shown: " + numbers.length)
        for (var i = 0; i < numbers.length; ++i) {
            var row = numbers[i].parent
            mouseMove(row, 5, 5)
            var buttons = Geo.find(row, "contactButtons")
            tryCompare(buttons, "visible", true, 2000)
            holds(function () { return Geo.overlapping(numbers[i], buttons) }, "row " + i + ": buttons over the number")
            var name = Geo.find(row, "nameText")
            holds(function () { return Geo.unreachable(name, true).indexOf("cut off") !== -1 ? Geo.unreachable(name, true) : "" },
                  "row " + i + " name")
            var n = rectOf(name), r = rectOf(row)
            verify(n.x + n.width <= r.x + r.width, "row " + i + " name runs past the row")
        }
    }

    // The contact entry page: the avatar clear of the form, the field limit
    // of the shared field, and a validation message wholly on the page.
    function test_contact_entry_layout() {
        seeData()
        logIn()
        var page = show("newContactPage")
        var nameInput = Geo.find(page, "nameInput")
        compare(Geo.overlapping(page.largeAvatar, nameInput.parent.children[0]), "", "avatar over \"Name:\"")
        compare(Geo.overlapping(page.largeAvatar, nameInput), "", "avatar over the name field")
        nameInput.item.text = ""
        nameInput.item.insert(0, "1234567890123456789012345")
        compare(nameInput.text.length, 21)
        nameInput.item.text = ""
        page.save()
        tryVerify(function () { return page.infoBar.height > 10 }, 3000)
        settle(page.infoBar, "the validation message")
        seen(page.infoBar, "the validation message")
    }

    // The log-in form: every control reachable, the links clear of the
    // Login button; also on the 352-px page that a shell of 570 px gives
    // when its pages keep 80 px for bars.
    function test_login_page_layout_data() {
        return [
            { tag: "window of 590", height: 590, bars: 0 },
            { tag: "page of 352", height: 570, bars: 80 },
        ]
    }

    function test_login_page_layout(data) {
        if (data.height !== shell.height || data.bars !== barsHeight) {
            settleWeb()
            shell.pageStack.clear()
            shell.destroy()
            barsHeight = data.bars
            shell = loadShell()
            shell.height = data.height
        }
        waitLoginPage()
        var page = shell.pageStack.currentPage
        settle(page, "the log-in page")
        var names = ["loginButton", "forgetText", "forgetIcon", "registerText", "registerIcon"]
        for (var i = 0; i < names.length; ++i)
            seen(Geo.find(page, names[i]), names[i])
        seen(page.usernameBox, "user name")
        seen(page.passwordField, "password")
        var login = Geo.find(page, "loginButton")
        compare(Geo.overlapping(login, Geo.find(page, "registerText")), "")
        compare(Geo.overlapping(login, Geo.find(page, "forgetText")), "")
        verify(below(login, Geo.find(page, "registerIcon")), "Register above the Login button")
        if (data.bars)
            compare(page.height, 352)
    }
}
