import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo

// The real shell in a window of the program's size, and what its tests share
// to find, reach and look at its items as the user does: the shell is made
// by the test's initTestCase() and goes in cleanupTestCase().
TestCase {
    id: shellCase
    when: windowShown
    width: 260
    height: 590
    visible: true

    readonly property string user: "13800138000"
    readonly property string password: "secret"
    property var shell: null
    // What the names of the screenshots kept by a failed check begin with.
    property string shotPrefix: "realwindow"
    property int shots: 0

    // --- what the user sees ------------------------------------------------

    function page() { return shell.pageStack.currentPage; }

    function findNamed(root, name) {
        if (root.objectName === name)
            return root;
        for (var i = 0; i < root.children.length; ++i) {
            var hit = findNamed(root.children[i], name);
            if (hit)
                return hit;
        }
        return null;
    }

    // What the user sees of the window: shown items only, inside it.
    function shownInWindow(item) {
        if (!Geo.effectivelyShown(item))
            return false;
        var seen = Geo.visibleRect(item);
        return seen.width > 0 && seen.height > 0;
    }

    // The first shown item of that name under `root`.
    function shownNamed(root, name) {
        if (!root.visible || root.opacity <= 0)
            return null;
        if (root.objectName === name && shownInWindow(root))
            return root;
        for (var i = 0; i < root.children.length; ++i) {
            var hit = shownNamed(root.children[i], name);
            if (hit)
                return hit;
        }
        return null;
    }

    function shownText(root, needle) {
        if (!root.visible || root.opacity <= 0)
            return null;
        if (typeof root.text === "string" && root.text.indexOf(needle) >= 0 && "font" in root
                && shownInWindow(root))
            return root;
        for (var i = 0; i < root.children.length; ++i) {
            var hit = shownText(root.children[i], needle);
            if (hit)
                return hit;
        }
        return null;
    }

    // Every shown text under `root` that holds `needle`, in tree order.
    function shownTexts(root, needle) {
        var out = [];
        function visit(item) {
            if (!item.visible || item.opacity <= 0)
                return;
            if (typeof item.text === "string" && item.text.indexOf(needle) >= 0 && "font" in item
                    && shownInWindow(item))
                out.push(item);
            for (var i = 0; i < item.children.length; ++i)
                visit(item.children[i]);
        }
        visit(root);
        return out;
    }

    function clickText(root, text, what) {
        var t = null;
        tryVerify(function () { t = shownTexts(root, text)[0]; return t !== undefined; }, 5000, what + " shown");
        // A text takes no click itself: the row or button it labels does.
        var seen = Geo.visibleRect(t);
        var hit = Geo.receiverAt(Geo.rootOf(t), seen.x + seen.width / 2, seen.y + seen.height / 2);
        verify(hit !== null && Geo.isWithin(t, hit.parent), what + " takes the click, not " + String(hit));
        mouseClick(t);
        return t;
    }

    // Rests the pointer on an item, as a user does before reaching for the
    // buttons that show only then.
    function hover(item) {
        mouseMove(item, item.width / 2 - 1, item.height / 2);
        mouseMove(item, item.width / 2, item.height / 2);
    }

    // The tab headers of a page's tab widget, in order.
    function tabHeaders(p) {
        var header = shownNamed(p, "tabHeader");
        verify(header !== null, "tab header");
        var tabs = [];
        for (var i = 0; i < header.children.length; ++i)
            if (header.children[i].objectName === "tab")
                tabs.push(header.children[i]);
        return tabs;
    }

    function clickTab(p, index, what) {
        var tab = tabHeaders(p)[index];
        expectReachable(tab, what);
        mouseClick(tab);
        settle(p);
    }

    // The contact's row on the contacts page, its group unfolded and the
    // pointer resting on it.
    function contactRow(p, name) {
        var t = shownTexts(p, name)[0];
        // Groups start folded: each in turn, until the contact shows.
        var group = shownNamed(p, "groupList");
        var headers = [];
        tryVerify(function () { headers = shownTexts(group, "["); return headers.length > 0; }, 5000, "contact groups");
        for (var h = 0; t === undefined && h < headers.length; ++h) {
            // Opening a group rebuilds the headers: look them up anew.
            mouseClick(shownTexts(group, "[")[h]);
            // The group opens in an animation.
            for (var tries = 0; tries < 20 && t === undefined; ++tries) {
                wait(50);
                t = shownTexts(p, name)[0];
            }
            if (t === undefined) {
                mouseClick(shownTexts(group, "[")[h]);
                settle(group);
            }
        }
        if (t === undefined)
            keepScreenshot(name + " not listed");
        verify(t !== undefined, name + " listed under one of "
               + shownTexts(group, "[").map(function (x) { return x.text; }));
        // The group unfolds in an animation; the row is whole at its end.
        tryVerify(function () { return Geo.visibleRect(t.parent).height >= t.parent.height - 0.5; }, 3000,
                  name + " unfolded");
        hover(t);
        return t;
    }

    // Keeps the window's picture in the build tree, where it outlives the
    // test's private folders.
    function keepScreenshot(what) {
        var dir = testHelper.environment("ZK_BUILD_DIR");
        var path = (dir !== "" ? dir + "/test-artifacts" : testHelper.offlineStoragePath())
                + "/" + shotPrefix + "-" + (++shots) + "-"
                + what.replace(/[^A-Za-z0-9]+/g, "_").substring(0, 60) + ".png";
        grabImage(shell).save(path);
        console.log("screenshot kept:", path);
    }

    function expectReachable(item, what) {
        var why = Geo.unreachable(item);
        if (why !== "")
            keepScreenshot(what);
        compare(why, "", what);
    }

    // Where and how an item shows: its window rectangle and the opacity and
    // scale it gets from its ancestors.
    function placement(item) {
        var o = 1, sc = 1;
        for (var p = item; p; p = p.parent) {
            o *= p.opacity;
            sc *= p.scale;
        }
        var r = Geo.rectIn(item, Geo.rootOf(item));
        return [Math.round(r.x), Math.round(r.y), r.width, r.height, o.toFixed(3), sc.toFixed(3)].join(",");
    }

    // Waits until the item has stopped moving, fading and growing: two
    // looks in a row find it the same.
    function settle(item) {
        var last = "";
        var runs = 0;
        tryVerify(function () {
            var now = placement(item);
            runs = now === last ? runs + 1 : 0;
            last = now;
            return runs >= 2;
        }, 5000, "settled: " + String(item));
    }

    function clickNamed(root, name, what) {
        var item = null;
        tryVerify(function () { item = shownNamed(root, name); return item !== null; }, 5000, what + " shown");
        expectReachable(item, what);
        mouseClick(item);
        return item;
    }

    function goTo(name) {
        var nav = findNamed(shell, "nav_" + name);
        verify(nav !== null, "navigation entry " + name);
        mouseClick(nav);
        mouseMove(shell, shellCase.width - 3, shellCase.height - 3);
        tryVerify(function () { return page() && page().objectName === name && !shell.pageStack.busy; },
                  5000, "page " + name);
        settle(page());
        return page();
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i));
    }

    // --- the service -------------------------------------------------------

    // A request to the fakes' control.
    function fakes(method, path) {
        var xhr = new XMLHttpRequest();
        var done = false;
        xhr.onreadystatechange = function () { if (xhr.readyState === XMLHttpRequest.DONE) done = true; };
        xhr.open(method, testHelper.environment("ZK_FAKES_CONTROL") + path);
        xhr.send();
        tryVerify(function () { return done; }, 10000, method + " " + path);
        return xhr.responseText;
    }

    // What the fakes' control tells (JSON).
    function web(path) {
        return JSON.parse(testHelper.control("GET", path));
    }

    // A rule of the fake web service (a held, slow or odd answer).
    function rule(r) {
        testHelper.control("POST", "/rule", JSON.stringify(r));
    }

    // The answer a rule held under `name` goes out.
    function release(name) {
        testHelper.control("POST", "/release", JSON.stringify({ hold: name }));
    }

    // The requests the fake web service has had on `path`.
    function requestsOn(path) {
        return web("/requests").filter(function (r) { return r.path === path; });
    }

    // The user's phone book at the service.
    function serverBook() {
        return web("/phonebook?user=" + user);
    }

    // The count a query of the program's database gives (as `n`).
    function rowsOf(sql, args) {
        var n = 0;
        Support.openDb().transaction(function (tx) { n = tx.executeSql(sql, args).rows.item(0).n; });
        return n;
    }

    // --- the session -------------------------------------------------------

    // main.qml straight under the window's content item, as the program's
    // view places it (the pages measure the shell from there), at its
    // log-in page.
    function openShell() {
        var c = Qt.createComponent("qrc:/qml/zk/vudededider/main.qml");
        compare(c.status, Component.Ready, c.errorString());
        shell = c.createObject(shellCase.parent, { width: shellCase.width, height: shellCase.height });
        verify(shell !== null);
        waitForLoginPage();
    }

    function waitForLoginPage() {
        tryVerify(function () { return page() && page().objectName === "loginPage" && !shell.pageStack.busy; },
                  10000, "log-in page");
        tryCompare(page(), "state", "first", 5000);
        settle(page().usernameBox);
    }

    function loggedIn() {
        return page() !== null && page().objectName !== "loginPage" && page().objectName !== "setupPage";
    }

    // Fills the log-in form and sends it, as the user does.
    function submitLogin() {
        var login = page();
        mouseClick(login.usernameBox);
        login.usernameBox.current = "";
        typeText(user);
        mouseClick(login.passwordField);
        login.passwordField.text = "";
        typeText(password);
        keyClick(Qt.Key_Return);
    }

    function logIn() {
        var phoneBook = "handled /chs/phonebook/query-cus-phonebook.jsp";
        var books = testHelper.countLines(phoneBook);
        var firstTime = !Support.accountExists(user);
        submitLogin();
        // A new account's phone book comes at its first log-in and rebuilds
        // the contact list: the cases start once that is through.
        if (firstTime)
            tryVerify(function () { return testHelper.countLines(phoneBook) > books; }, 20000, "phone book downloaded");
        tryVerify(function () { return page() && page().objectName === "dialPage" && !shell.pageStack.busy; },
                  20000, "logged in");
        settle(page().zkDialPage.flipable);
    }

    function cleanupTestCase() {
        if (shell) {
            Dialer.hangupAll();
            shell.pageStack.clear();
            shell.destroy();
            shell = null;
        }
        wait(100);
    }
}
