import QtQuick 2.15
import QtTest 1.2
import ZkNative 1.0 as Native
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// main.qml with its real log-in pages against the fake web hosts: when the
// program logs in by itself, and how a log-in that cannot reach the service
// ends. The engine and the main window are the runner's recording fakes.
TestCase {
    id: test
    name: "SessionShell"
    when: windowShown
    width: 260
    height: 590
    visible: true

    // The script library and the pages reach the shell by this name.
    property var window: null
    property var shell: null

    readonly property string secret: "secret"

    function loadShell() {
        var c = Qt.createComponent("qrc:/qml/zk/vudededider/main.qml");
        compare(c.status, Component.Ready, c.errorString());
        var s = c.createObject(test);
        verify(s !== null);
        window = s;
        shell = s;
        tryVerify(function () { return loginPage() !== null && !s.pageStack.busy; }, 10000, "log-in page shown");
        return s;
    }

    // As a language change does: the whole tree goes and main.qml loads
    // again in the same engine.
    function dropShell() {
        if (!shell)
            return;
        shell.pageStack.clear();
        shell.destroy();
        tryVerify(function () { return window === null || window === undefined; }, 10000, "shell gone");
        shell = null;
        wait(50);
    }

    function loginPage() {
        var p = shell && shell.pageStack ? shell.pageStack.currentPage : null;
        return p && p.objectName === "loginPage" ? p : null;
    }

    function webLogins() {
        return H.requests("/chs/login.jsp").length;
    }

    function sipLogins() {
        return Dialer.calls.filter(function (c) { return c.indexOf("login(") === 0; }).length;
    }

    function init() {
        H.resetWeb();
        testHelper.control("POST", "/users", JSON.stringify({ "13800138000": secret }));
        Support.iniConfigData(true);
        Support.updateConfigValue("network", "1");
        Support.createAccountTable();
        H.sql("DELETE FROM accounts");
        Dialer.clearCalls();
        mainWindow.recorder.clearCalls();
    }

    function cleanup() {
        dropShell();
    }

    // What follows the program's start decides whether the next log-in page
    // logs in by itself: only the start does.
    function test_auto_login_once_data() {
        return [
            { tag: "start", then: "", webLogins: 1 },
            { tag: "log-out", then: "logout", webLogins: 1 },
            { tag: "cancel", then: "cancel", webLogins: 1 },
            { tag: "language reload", then: "reload", webLogins: 1 },
            { tag: "return from setup", then: "setup", webLogins: 1 },
            { tag: "untick, then restart", then: "untick", webLogins: 0 }
        ];
    }

    function test_auto_login_once(d) {
        Support.addAccount(H.user, secret, true, false, true, "");
        if (d.then === "cancel")
            H.rule({ role: "service", path: "/chs/login.jsp", noanswer: true });
        Native.AutoLogin.pending = true; // a fresh start of the program
        loadShell();
        var page = loginPage();
        verify(page.autoLoginBox.isChecked);

        if (d.then === "untick") {
            verify(page.autoLoginTimer.running);
            page.autoLoginBox.isChecked = false;
            dropShell();
            Native.AutoLogin.pending = true; // the program started again
            loadShell();
            page = loginPage();
            verify(!page.autoLoginBox.isChecked, "the unticked box was kept");
        } else {
            tryVerify(function () { return webLogins() === 1; }, 10000, "logged in by itself at the start");
            if (d.then === "logout" || d.then === "") {
                tryVerify(function () { return sipLogins() === 1; }, 10000);
                CallManager.emitRegStateChanged(200);
                tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000,
                          "logged-in pages");
            }
            if (d.then === "logout") {
                shell.logout();
            } else if (d.then === "cancel") {
                // The web log-in hangs on the silent host until Cancel.
                page.cancelLogin();
            } else if (d.then === "reload") {
                dropShell();
                loadShell();
            } else if (d.then === "setup") {
                // The log-in page's menu entry "Setup".
                page.actionMenuTriggered(1);
                tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000, "setup page");
                shell.popPage();
            }
            if (d.then !== "")
                tryVerify(function () { return loginPage() !== null && !shell.pageStack.busy; }, 10000,
                          "a log-in page again");
        }
        page = loginPage();
        if (page) {
            verify(!page.autoLoginTimer.running, "no auto log-in pending");
            // Well past the auto log-in's delay.
            wait(page.autoLoginTimer.interval + 500);
        }
        compare(webLogins(), d.webLogins);
    }

    // As a user does: the message goes with a click, and `target` is clicked
    // right away, while the message still fades out.
    function dismissMessageAndClick(page, target) {
        var message = page.messageDialog;
        for (var tries = 0; tries < 3; ++tries) {
            tryCompare(message, "opacity", 1, 5000);
            mouseClick(message, message.width / 2, message.height / 2);
            compare(message.state, "hidden", "the message goes with a click");
            if (message.visible) {
                mouseClick(target);
                return;
            }
            // The machine stalled past the whole fade: once more.
            message.state = "shown";
        }
        fail("the message was gone before the form could be clicked");
    }

    // A web log-in that cannot go on ends on the log-in page with a word to
    // the user and the form back in place; a second try, clicked as soon as
    // the message is dismissed, then goes through.
    function test_failed_log_in_gives_the_form_back_data() {
        var cannotReach = "Cannot reach the service. Check the network connection and try again.";
        var unreadable = "The service sent an answer that could not be read. Please try again later.";
        return [
            { tag: "connection closed", rule: { drop: true }, text: cannotReach },
            { tag: "silent past the bound", rule: { noanswer: true }, text: cannotReach },
            { tag: "50 MB answer", rule: { body: "0|OK", pad: 50 * 1024 * 1024 }, text: unreadable },
            { tag: "HTML error page", rule: { status: 503, content_type: "text/html",
                                               body: "<html><body><h1>503 Service Unavailable</h1></body></html>" },
              text: unreadable }
        ];
    }

    function test_failed_log_in_gives_the_form_back(d) {
        var r = { role: "service", path: "/chs/login.jsp" };
        for (var k in d.rule)
            r[k] = d.rule[k];
        H.rule(r);
        Native.AutoLogin.pending = false;
        loadShell();
        var page = loginPage();
        page.usernameBox.current = H.user;
        page.passwordField.text = secret;
        // The log-in goes out from a timer.
        if (d.rule.noanswer)
            H.shortBoundUntilSent(test, "/chs/login.jsp", function () { page.doLogin(); });
        else
            page.doLogin();
        tryVerify(function () { return webLogins() > 0; }, 10000, "web log-in sent");
        tryCompare(page.messageDialog, "state", "shown", 30000);
        compare(page.messageDialog.mesg, d.text);
        verify(!page.spinner.visible);
        verify(!page.cancelButton.visible);
        tryCompare(page, "state", "first", 5000);
        compare(sipLogins(), 0);

        // The service is back: the next try goes through.
        H.resetWeb();
        testHelper.control("POST", "/users", JSON.stringify({ "13800138000": secret }));
        var loginButton = findChild(page, "loginButton");
        tryCompare(loginButton, "opacity", 1, 5000);
        dismissMessageAndClick(page, loginButton);
        tryVerify(function () { return sipLogins() === 1; }, 10000, "second try logs in");
        compare(loginPage(), page);
    }

    // What the log-in starts is answered only once the log-in page has gone
    // (it goes a second after the registration): the free days and the
    // account links, asked for as soon as the web log-in is answered, and the
    // phone book that the first log-in of an account new here downloads (a
    // company's book takes its time). The answers are still read: the book
    // stored, the free days and the links shown, and no answer left
    // unhandled.
    function test_first_log_in_answers_that_come_after_the_log_in_page() {
        var book = [{ addresstype: 2, memo: "", department: "Sales", name: "Ann", deviceType: 3,
                      e164: "13911112222", shorte164: "", nodeid: 7 }];
        testHelper.control("POST", "/phonebook", JSON.stringify({ user: H.user, records: book }));
        Support.createSipcontactsTable();
        H.sql("DELETE FROM contacts");
        var faults = ["answer not handled", "TypeError", "ReferenceError"];
        var faultsBefore = faults.map(function (f) { return testHelper.countLines(f); });
        var freeDaysPath = "/wap/interface/getsuite_validdays.jsp";
        var linksPath = "/Interface/get_user_url.jsp";
        Native.AutoLogin.pending = false;
        loadShell();
        // The start asks the same host for the links of the log-in page.
        tryCompare(shell, "registerUrl", "http://reg.example/r", 10000);
        H.rule({ role: "related", path: freeDaysPath, hold: "late" });
        H.rule({ role: "product", path: linksPath, hold: "late" });
        var shownBefore = shell.freedaytooltip.tooltipText;
        var page = loginPage();
        page.usernameBox.current = H.user;
        page.passwordField.text = secret;
        page.doLogin();
        tryVerify(function () { return sipLogins() === 1; }, 10000, "registration asked for");
        H.rule({ role: "service", path: "/chs/login.jsp", hold: "late" });
        H.rule({ role: "service", path: "/chs/phonebook/query-cus-phonebook.jsp", hold: "late" });
        CallManager.emitRegStateChanged(200);
        tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000, "logged-in pages");
        // Everything the log-in started is on the wire, unanswered.
        tryVerify(function () {
            return H.requests(freeDaysPath).length === 1 && H.requests(linksPath).length === 2
                && H.requests("/chs/login.jsp").length === 2;
        }, 10000, "the late requests sent");
        compare(shell.freedaytooltip.tooltipText, shownBefore);
        compare(shell.personalUrl, "");

        H.release("late");
        tryCompare(shell.freedaytooltip, "tooltipText", "Free Days:30+10", 10000);
        tryCompare(shell, "personalUrl", "http://reg.example/me", 10000);
        compare(shell.userShopUrl, "http://reg.example/shop");
        compare(shell.buyCreditUrl, "http://reg.example/buy");
        tryVerify(function () { return H.rows(H.sqlRows("SELECT name FROM contacts")).length === 1; }, 20000,
                  "the phone book stored");
        for (var i = 0; i < faults.length; ++i)
            compare(testHelper.countLines(faults[i]) - faultsBefore[i], 0, faults[i]);
    }

    // A word for the session that comes while the log-in page is still up
    // (the phone book refused at the first log-in) waits for the dial page
    // that log-in leads to; cancelled there, the session ends and its word
    // with it: the next account to log in is not told another's news.
    function test_held_message_goes_with_its_session_data() {
        return [
            { tag: "the log-in goes on", cancel: false },
            { tag: "cancelled, another account logs in", cancel: true }
        ];
    }

    function test_held_message_goes_with_its_session(d) {
        var word = "The phone book on the server is larger than 16 MB and was not loaded.";
        var other = "13900139000";
        var users = {};
        users[H.user] = secret;
        users[other] = secret;
        testHelper.control("POST", "/users", JSON.stringify(users));
        Native.AutoLogin.pending = false;
        loadShell();
        var page = loginPage();
        page.usernameBox.current = H.user;
        page.passwordField.text = secret;
        page.doLogin();
        tryVerify(function () { return sipLogins() === 1; }, 10000, "registration asked for");
        CallManager.emitRegStateChanged(200);
        compare(loginPage(), page, "the log-in page stays a second after the registration");
        shell.showSessionMessage(word);
        compare(shell.noticeText, "", "told on the log-in page");
        compare(page.messageDialog.state === "shown", false, "told on the log-in page");
        var user = H.user;
        if (d.cancel) {
            page.cancelLogin();
            tryVerify(function () { return loginPage() !== null && loginPage() !== page && !shell.pageStack.busy; },
                      10000, "a new log-in page");
            page = loginPage();
            user = other;
            page.usernameBox.current = other;
            page.passwordField.text = secret;
            page.doLogin();
            tryVerify(function () { return sipLogins() === 2; }, 10000, "the other account's registration");
            CallManager.emitRegStateChanged(200);
        }
        tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000, "logged-in pages");
        var dial = shell.pageStack.currentPage;
        compare(dial.objectName, "dialPage");
        compare(shell.currentUser, user);
        var told = shell.noticeText === word;
        compare(told, !d.cancel, d.cancel ? "the ended session's word shown to " + other
                                          : "the word kept for the dial page");
        compare(dial.messageDialog.state, "hidden", "a box over the dial page");
    }

    readonly property string bookPath: "/chs/phonebook/query-cus-phonebook.jsp"
    readonly property string notLoaded: "The phone book could not be loaded. Use Sync Contacts to try again."
    readonly property string tooLarge: "The phone book on the server is larger than 16 MB and was not loaded."
    readonly property string bookHead: '{"records":[{"name":"Big","e164":"1","nodeid":1,"memo":"'

    // The words the shell tells in its notice, in order.
    property var told: []
    function watchWords() {
        told = [];
        shell.wordTold.connect(function (text) { test.told = test.told.concat([text]); });
    }

    function contactNames() {
        return H.rows(H.sqlRows("SELECT name FROM contacts ORDER BY name")).map(function (r) { return r.name; });
    }

    // A phone book that does not come at the first log-in: refused at once
    // on a fast line (over its limit), while the log-in page is still up, or
    // later, once its host has fallen silent past the bound, stalled midway,
    // answered an error or closed the connection. The word comes on the dial
    // page the log-in leads to, once, in the notice that leaves the pad its
    // keys, not on the log-in page, which leaves a second after the
    // registration.
    readonly property string refusal: "Support: answer too large, dropped: /chs/phonebook/query-cus-phonebook.jsp "
    property int refusedAtSwitch: -1

    Connections {
        id: pageWatch
        target: null
        function onCurrentPageChanged() {
            if (test.refusedAtSwitch < 0 && test.loginPage() === null)
                test.refusedAtSwitch = testHelper.countLines(test.refusal);
        }
    }

    function test_first_log_in_book_not_loaded_told_on_the_dial_page_data() {
        return [
            { tag: "over 16 MB", rule: { body: bookHead, pad: 16 * 1024 * 1024, tail: '"}]}' }, word: tooLarge },
            { tag: "host silent past the bound", rule: { noanswer: true }, word: notLoaded, silent: true },
            { tag: "host stops midway", rule: { body: bookHead, pad: 1024 * 1024, tail: '"}]}', stop_after: 65536 },
              word: notLoaded, silent: true },
            { tag: "error status", rule: { status: 502, body: "Bad Gateway" }, word: notLoaded },
            { tag: "connection closed", rule: { drop: true }, word: notLoaded }
        ];
    }

    function test_first_log_in_book_not_loaded_told_on_the_dial_page(d) {
        var r = { role: "service", path: bookPath };
        for (var k in d.rule)
            r[k] = d.rule[k];
        H.rule(r);
        Support.createSipcontactsTable();
        H.sql("DELETE FROM contacts");
        Native.AutoLogin.pending = false;
        loadShell();
        watchWords();
        var page = loginPage();
        var onLogInPage = 0;
        page.messageDialog.mesgChanged.connect(function () { onLogInPage += 1; });
        refusedAtSwitch = -1;
        pageWatch.target = shell.pageStack;
        var refusedBefore = testHelper.countLines(refusal);
        var failed = H.handledCount(bookPath);
        page.usernameBox.current = H.user;
        page.passwordField.text = secret;
        page.doLogin();
        tryVerify(function () { return sipLogins() === 1; }, 10000, "registration asked for");
        // The registration starts the book's download: a log-in, then the
        // book.
        var registered = function () { CallManager.emitRegStateChanged(200); };
        if (d.silent)
            H.shortBoundAfterLogIn(test, bookPath, registered);
        else
            registered();
        tryVerify(function () { return H.handledCount(bookPath) > failed; }, 30000, "the book's request ended");
        tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000, "logged-in pages");
        pageWatch.target = null;
        var dial = shell.pageStack.currentPage;
        compare(dial.objectName, "dialPage");
        tryCompare(shell, "noticeText", d.word, 5000);
        compare(told, [d.word]);
        compare(dial.messageDialog.state, "hidden", "a box over the dial page");
        compare(onLogInPage, 0, "told on the log-in page");
        compare(contactNames(), [], "nothing of the book stored");

        // Once: gone, it does not come back, on the dial page or another.
        shell.noticeMs = 200;
        tryCompare(shell, "noticeText", "", 10000);
        shell.switchPage("contactsPage");
        shell.switchPage("dialPage");
        wait(300);
        compare(told, [d.word]);
        compare(shell.pageStack.findPage("contactsPage").messageDialog.state, "hidden");
        if (d.word === tooLarge && refusedAtSwitch <= refusedBefore)
            skip("the book was refused only after the log-in page had gone");
    }

    // Sync Contacts on the contacts page: a book that does not come leaves
    // the old one in the database and on the page, and is told once; one
    // that comes replaces it without a word.
    function test_sync_contacts_not_loaded_keeps_the_book_data() {
        return [
            { tag: "host silent past the bound", rule: { noanswer: true }, word: notLoaded, silent: true },
            { tag: "host stops midway", rule: { body: bookHead, pad: 1024 * 1024, tail: '"}]}', stop_after: 65536 },
              word: notLoaded, silent: true },
            { tag: "error status", rule: { status: 500, body: "error" }, word: notLoaded },
            { tag: "connection closed", rule: { drop: true }, word: notLoaded },
            { tag: "the book comes", rule: null, word: "" }
        ];
    }

    function test_sync_contacts_not_loaded_keeps_the_book(d) {
        testHelper.control("POST", "/phonebook", JSON.stringify({ user: H.user, records: [
            { addresstype: 2, memo: "", department: "", name: "Ann", deviceType: 3, e164: "13911112222",
              shorte164: "", nodeid: 7 }] }));
        Support.createSipcontactsTable();
        H.sql("DELETE FROM contacts");
        Native.AutoLogin.pending = false;
        loadShell();
        var page = loginPage();
        page.usernameBox.current = H.user;
        page.passwordField.text = secret;
        page.doLogin();
        tryVerify(function () { return sipLogins() === 1; }, 10000, "registration asked for");
        CallManager.emitRegStateChanged(200);
        tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000, "logged-in pages");
        tryVerify(function () { return contactNames().length === 1; }, 20000, "the first log-in's book stored");
        shell.switchPage("contactsPage");
        tryVerify(function () { return !shell.pageStack.busy; }, 10000, "the contacts page");
        var contacts = shell.pageStack.currentPage;
        compare(contacts.objectName, "contactsPage");
        var groups = findChild(contacts, "groupList");
        tryCompare(groups, "count", 1, 5000);
        compare(groups.model.get(0).attributes.get(0).dbName, "Ann");

        testHelper.control("POST", "/phonebook", JSON.stringify({ user: H.user, records: [
            { addresstype: 2, memo: "", department: "", name: "Bob", deviceType: 3, e164: "13933334444",
              shorte164: "", nodeid: 8 }] }));
        if (d.rule) {
            var r = { role: "service", path: bookPath };
            for (var k in d.rule)
                r[k] = d.rule[k];
            H.rule(r);
        }
        watchWords();
        var ended = H.handledCount(bookPath);
        var sync = findChild(contacts, "syncContactsButton");
        tryVerify(function () { return sync.visible; }, 5000);
        // Sync logs in first, then asks for the book.
        var click = function () { mouseClick(sync); };
        if (d.silent)
            H.shortBoundAfterLogIn(test, bookPath, click);
        else
            click();
        tryVerify(function () { return H.handledCount(bookPath) > ended; }, 30000, "the book's request ended");
        if (d.word === "") {
            tryCompare(groups.model.get(0).attributes.get(0), "dbName", "Bob", 20000);
            compare(contactNames(), ["Bob"]);
            wait(300);
            compare(told, [], "a book that came told");
            compare(shell.noticeText, "");
            return;
        }
        tryCompare(shell, "noticeText", d.word, 5000);
        compare(told, [d.word]);
        compare(contacts.messageDialog.state, "hidden", "a box over the contacts page");
        compare(contactNames(), ["Ann"], "the old book in the database");
        compare(groups.count, 1);
        compare(groups.model.get(0).attributes.get(0).dbName, "Ann", "the old book on the page");
    }

    // A request whose answer nobody will read any more is given up at once,
    // its connection closed, however long its host would go on sending:
    // here one that drips a byte now and then, forever, which no bound on a
    // silent host ends. Neither its handlers nor a word of failure follow.
    readonly property string freeDaysPath: "/wap/interface/getsuite_validdays.jsp"
    readonly property string linksPath: "/Interface/get_user_url.jsp"
    readonly property string ratePath: "/wap/interface/QueryFreeRate.jsp"

    function test_given_up_request_closes_its_connection_data() {
        return [
            { tag: "Cancel on the log-in page, the web log-in dripping",
              drips: [["service", "/chs/login.jsp"]], reach: "web log-in", end: "cancel" },
            { tag: "Cancel on the log-in page, the account header's requests dripping",
              drips: [["related", freeDaysPath], ["product", linksPath]], reach: "registration", end: "cancel" },
            { tag: "log-out while the first phone book streams",
              drips: [["service", bookPath]], reach: "first log-in", end: "logout" },
            { tag: "log-out while Sync Contacts streams",
              drips: [["service", bookPath]], reach: "sync", end: "logout" },
            { tag: "log-out while the rate of a call still comes",
              drips: [["service", ratePath]], reach: "call", end: "logout" },
            { tag: "the shell reloaded (a language change) while the phone book streams",
              drips: [["service", bookPath]], reach: "first log-in", end: "reload" }
        ];
    }

    function dripStream(path) {
        var all = H.streams(path);
        return all.length ? all[all.length - 1] : null;
    }

    function test_given_up_request_closes_its_connection(d) {
        var faults = ["answer not handled", "TypeError", "ReferenceError"];
        var counted = faults.concat(d.drips.map(function (r) { return "Support: request failed: " + r[1] + " "; }),
                                    d.drips.map(function (r) { return "Support: handled " + r[1] + " "; }));
        if (d.reach !== "first log-in")
            Support.addAccount(H.user, secret, false, false, false, "");
        Native.AutoLogin.pending = false;
        loadShell();
        // The start's own lookup of the links is answered before the drip.
        tryCompare(shell, "registerUrl", "http://reg.example/r", 10000);
        for (var i = 0; i < d.drips.length; ++i)
            H.rule({ role: d.drips[i][0], path: d.drips[i][1], body: "", drip_ms: 200 });
        var page = loginPage();
        page.usernameBox.current = H.user;
        page.passwordField.text = secret;
        page.doLogin();
        if (d.reach !== "web log-in")
            tryVerify(function () { return sipLogins() === 1; }, 10000, "registration asked for");
        if (d.reach !== "web log-in" && d.reach !== "registration") {
            CallManager.emitRegStateChanged(200);
            tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000,
                      "logged-in pages");
            page = shell.pageStack.currentPage;
        }
        if (d.reach === "sync") {
            shell.switchPage("contactsPage");
            tryVerify(function () { return shell.pageStack.currentPage.objectName === "contactsPage"
                                           && !shell.pageStack.busy; }, 10000, "the contacts page");
            mouseClick(findChild(shell.pageStack.currentPage, "syncContactsButton"));
        } else if (d.reach === "call") {
            // A call placed; its end would give the rate up itself.
            CallManager.emitInvstateChanged(2);
        }
        for (i = 0; i < d.drips.length; ++i) {
            var path = d.drips[i][1];
            tryVerify(function () { var s = dripStream(path); return s !== null && s.sent > 0; }, 15000,
                      "the host began to drip " + path);
        }
        var before = counted.map(function (f) { return testHelper.countLines(f); });

        if (d.end === "cancel") {
            compare(page.objectName, "loginPage");
            verify(page.cancelButton.visible);
            mouseClick(page.cancelButton);
            tryVerify(function () { return loginPage() !== null && loginPage() !== page && !shell.pageStack.busy; },
                      10000, "a new log-in page");
        } else if (d.end === "logout") {
            // The page's menu entry "Logout", confirmed.
            page.actionMenuTriggered(1);
            page.confirmDialog.accept();
            tryVerify(function () { return loginPage() !== null && !shell.pageStack.busy; }, 10000,
                      "the log-in page again");
        } else {
            dropShell();
        }
        for (i = 0; i < d.drips.length; ++i) {
            path = d.drips[i][1];
            var s = null;
            tryVerify(function () { s = dripStream(path); return s.closed; }, 15000,
                      "the connection of " + path + " left open, the host went on sending");
        }
        if (shell)
            compare(shell.pageStack.currentPage.messageDialog.state === "shown", false,
                    "told: " + shell.pageStack.currentPage.messageDialog.mesg);
        for (i = 0; i < counted.length; ++i)
            compare(testHelper.countLines(counted[i]) - before[i], 0, counted[i]);
    }

    // What the service has done is still recorded after a log-out: the
    // requests whose answers are read then go on through it, their
    // connections open, while those of the same session whose answers
    // nothing reads are given up.
    InfoItem { id: info }

    function test_recorded_answers_outlive_the_log_out_data() {
        return [
            { tag: "message sent", path: "/wap/interface/SmsInterface.jsp",
              run: function () { Support.sendSms("1", "me", "text", info); },
              recorded: function () { return H.rows(H.sqlRows("SELECT id FROM message")).length === 1; } },
            { tag: "call-back asked for", path: "/chs/directloginc.jsp",
              run: function () { Support.callBack("1", "2", info); },
              recorded: function () { return H.rows(H.sqlRows("SELECT id FROM calllog")).length === 1; } },
            { tag: "contact added", path: "/chs/phonebook/set-cus-phonebook.jsp",
              run: function () {
                  Support.addContact(1, Support.getAccountIdByName(H.user), "m", "", "Late", null, "777", "", -1);
              },
              recorded: function () {
                  var r = H.rows(H.sqlRows("SELECT nodeid FROM contacts WHERE e164 = '777'"));
                  return r.length === 1 && r[0].nodeid > 1000;
              } }
        ];
    }

    function test_recorded_answers_outlive_the_log_out(d) {
        Support.createSipcontactsTable();
        H.sql("DELETE FROM contacts");
        H.sql("DELETE FROM message");
        H.sql("DELETE FROM calllog");
        Support.addAccount(H.user, secret, false, false, false, "");
        Native.AutoLogin.pending = false;
        loadShell();
        var page = loginPage();
        page.usernameBox.current = H.user;
        page.passwordField.text = secret;
        page.doLogin();
        tryVerify(function () { return sipLogins() === 1; }, 10000, "registration asked for");
        CallManager.emitRegStateChanged(200);
        tryVerify(function () { return loginPage() === null && !shell.pageStack.busy; }, 10000, "logged-in pages");
        // Unanswered while the user logs out; a book of the session drips
        // meanwhile, and is given up.
        H.rule({ role: "related", path: d.path, hold: "late" });
        H.rule({ role: "service", path: bookPath, body: "", drip_ms: 200 });
        Support.load(H.user, secret);
        d.run();
        tryVerify(function () { return H.requests(d.path).length > 0; }, 10000, "the request sent");
        tryVerify(function () { var s = dripStream(bookPath); return s !== null && s.sent > 0; }, 15000,
                  "the book dripping");
        var handled = H.handledCount(d.path);
        shell.logout();
        tryVerify(function () { return dripStream(bookPath).closed; }, 15000, "the book's connection left open");
        H.release("late");
        tryVerify(function () { return H.handledCount(d.path) > handled; }, 15000,
                  "the answer that came after the log-out was not read");
        verify(d.recorded(), "not recorded");
        compare(info.shown, 0, "shown after the log-out: " + info.text);
    }
}
