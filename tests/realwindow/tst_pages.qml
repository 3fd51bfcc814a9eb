import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo

// The real shell (main.qml) in a window of the program's size, on the real
// call engine, against the fakes of the whole service (tools/withfakes.py):
// a user logs in with mouse and keyboard and visits every page. On each,
// everything shown must lie in the window, have a size and, when it takes
// clicks, not be covered by something else at its centre; the pages' main
// actions are driven from the screen. The user logs in once, at the start;
// every case sets up what it needs itself (its calls in the history, its
// contacts), starts on the dial page at rest and leaves it so, so that a
// failure names one fault and any case runs alone.
ShellCase {
    id: test
    name: "RealWindow"

    readonly property string caller: "13912345678"

    // --- the fakes ---------------------------------------------------------

    function sipEvents(pred) {
        return fakes("GET", "/siplog").split("\n").filter(function (l) { return l !== ""; })
            .map(function (l) { return JSON.parse(l); }).filter(pred);
    }

    function sipRequests(method) {
        return sipEvents(function (e) { return e.dir === "rx" && e.method === method; });
    }

    // --- what the user sees ------------------------------------------------

    // Interactive items that only catch clicks on the space between others:
    // laid under their siblings, or spread under a whole page.
    function isBackdrop(item) {
        return item.z < 0 || item.width * item.height > test.width * test.height / 4;
    }

    // Every shown text and every control under `root`: its part left by the
    // clipping ancestors lies in the window, and a control gets the click at
    // its centre. Returns how many were looked at.
    function checkAllShown(root, what) {
        var problems = [];
        var texts = [];
        var navBar = findNamed(shell, "navBar");
        var looked = 0;
        var win = { x: 0, y: 0, width: test.width, height: test.height };
        function visit(item) {
            if (!item.visible || item.opacity <= 0)
                return;
            var isText = "text" in item && "font" in item && "contentWidth" in item
                    && typeof item.text === "string" && item.text.trim() !== "";
            var isControl = Geo.takesMouse(item) && !isBackdrop(item);
            if ((isText || isControl) && Geo.effectivelyShown(item)) {
                // A text by where its letters are painted, which may reach
                // past its box (one of width 0 is drawn whole).
                var r = isText ? Geo.paintedRect(item, Geo.rootOf(item)) : Geo.rectIn(item, Geo.rootOf(item));
                for (var p = item; p; p = p.parent)
                    if (p.clip)
                        r = Geo.intersect(r, Geo.rectIn(p, Geo.rootOf(item)));
                if (r.width > 0 && r.height > 0) {
                    ++looked;
                    var name = String(item) + (isText ? " '" + item.text.substring(0, 30) + "'" : "");
                    var inside = Geo.intersect(r, win);
                    if (inside.width < r.width - 0.5 || inside.height < r.height - 0.5)
                        problems.push(name + " leaves the window: " + Geo.describe(r));
                    // The navigation bar's names show only while the pointer
                    // rests on an entry, over whatever lies above it.
                    if (isText && !Geo.isWithin(item, navBar)) {
                        for (var t = 0; t < texts.length; ++t) {
                            var o = Geo.intersect(r, texts[t].box);
                            if (o.width > 2 && o.height > 2)
                                problems.push(name + " overlaps " + texts[t].name + " at " + Geo.describe(o));
                        }
                        texts.push({ box: r, name: name });
                    }
                    else if (isControl) {
                        var seen = Geo.visibleRect(item);
                        var hit = Geo.receiverAt(Geo.rootOf(item), seen.x + seen.width / 2,
                                                 seen.y + seen.height / 2);
                        // A field's own text input over its frame's click area
                        // is the field's design, not something in the way.
                        if (hit && !Geo.isWithin(hit, item) && !Geo.isWithin(hit, item.parent))
                            problems.push(name + ": covered by " + String(hit)
                                          + (hit.objectName ? " '" + hit.objectName + "'" : "")
                                          + " in " + String(hit.parent));
                    }
                }
            }
            var kids = item.children;
            for (var i = 0; i < kids.length; ++i)
                visit(kids[i]);
        }
        visit(root);
        if (problems.length > 0)
            keepScreenshot(what);
        compare(problems, [], what);
        return looked;
    }

    function luminance(c) {
        function channel(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    }

    function contrastOf(a, b) {
        var la = luminance(a), lb = luminance(b);
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
    }

    // Every shown text against what lies under its letters (the window
    // grabbed with the texts hidden): 4.5:1 at least, 3:1 for large text.
    function checkContrast(what, root) {
        var texts = [];
        function visit(item) {
            if (!item.visible || item.opacity <= 0)
                return;
            if ("font" in item && "contentWidth" in item && typeof item.text === "string"
                    && item.text.trim() !== "" && "color" in item && shownInWindow(item)
                    && Geo.effectivelyShown(item))
                texts.push(item);
            for (var i = 0; i < item.children.length; ++i)
                visit(item.children[i]);
        }
        visit(root ? root : shell);
        var kept = texts.map(function (t) { return t.opacity; });
        texts.forEach(function (t) { t.opacity = 0; });
        var under = grabImage(shell);
        for (var k = 0; k < texts.length; ++k)
            texts[k].opacity = kept[k];
        var problems = [];
        for (var i = 0; i < texts.length; ++i) {
            var t = texts[i];
            var r = Geo.visibleRect(t);
            var x0 = Math.round(r.x), y0 = Math.round(r.y);
            var w = Math.min(Math.round(r.width), Math.round(t.contentWidth));
            var h = Math.min(Math.round(r.height), Math.round(t.contentHeight));
            if (t.horizontalAlignment === Text.AlignHCenter)
                x0 += Math.max(0, Math.round((r.width - w) / 2));
            else if (t.horizontalAlignment === Text.AlignRight)
                x0 += Math.max(0, Math.round(r.width - w));
            var sum = { r: 0, g: 0, b: 0 }, n = 0;
            for (var y = y0; y < y0 + h && y < under.height; y += 2) {
                for (var x = x0; x < x0 + w && x < under.width; x += 2) {
                    var c = under.pixel(x, y);
                    sum.r += c.r; sum.g += c.g; sum.b += c.b; ++n;
                }
            }
            if (n === 0)
                continue;
            var bg = { r: sum.r / n, g: sum.g / n, b: sum.b / n };
            var large = t.font.pixelSize >= 24 || (t.font.bold && t.font.pixelSize >= 19);
            var ratio = contrastOf(t.color, bg);
            if (ratio < (large ? 3 : 4.5))
                problems.push("'" + t.text.substring(0, 30) + "' " + t.color + " on "
                              + Qt.rgba(bg.r, bg.g, bg.b, 1) + ": " + ratio.toFixed(2) + ":1");
        }
        if (problems.length > 0)
            keepScreenshot(what + " contrast");
        compare(problems, [], what + ": texts too faint");
    }

    function goTo(name) {
        var nav = findNamed(shell, "nav_" + name);
        verify(nav !== null, "navigation entry " + name);
        expectReachable(nav, "navigation entry " + name);
        mouseClick(nav);
        // The pointer leaves the bar again, and with it the entry's tooltip.
        mouseMove(shell, test.width - 3, test.height - 3);
        tryVerify(function () { return page() && page().objectName === name && !shell.pageStack.busy; },
                  5000, "page " + name);
        // Pages slide in when first shown.
        tryVerify(function () { return page().state === "first" || page().state === ""; }, 3000);
        settle(page());
        return page();
    }

    // --- the session -------------------------------------------------------

    function initTestCase() {
        openShell();
        logIn();
        seedCalls();
    }

    // Logs in through the form, as the user does.
    function submitLogin() {
        var login = page();
        compare(login.objectName, "loginPage");
        mouseClick(login.usernameBox);
        login.usernameBox.current = "";
        typeText(user);
        mouseClick(login.passwordField);
        login.passwordField.text = "";
        typeText(password);
        keyClick(Qt.Key_Return);
    }

    function logIn() {
        var options = sipRequests("OPTIONS").length;
        var phoneBook = "handled /chs/phonebook/query-cus-phonebook.jsp";
        var books = testHelper.countLines(phoneBook);
        var firstTime = !Support.accountExists(user);
        submitLogin();
        // A new account's phone book comes down at its first log-in and
        // rebuilds the contact list: the cases start once that is through.
        if (firstTime)
            tryVerify(function () { return testHelper.countLines(phoneBook) > books; }, 20000, "phone book downloaded");
        tryVerify(function () { return page() && page().objectName === "dialPage"; }, 20000, "logged in");
        tryVerify(function () { return sipRequests("OPTIONS").length > options; }, 10000, "credit query");
        tryVerify(function () { return page().zkDialPage.flipable.opacity === 1; }, 3000);
        settle(page().zkDialPage.flipable);
    }

    function logOut() {
        hangUpAny();
        shell.logout();
        waitForLoginPage();
    }

    // The calls the history shows: one dialled, one received and one missed
    // call of the same caller.
    function seedCalls() {
        var now = new Date().getTime();
        // One at a time, as calls end: the history takes in the newest row
        // at each update.
        for (var direction = 1; direction <= 3; ++direction) {
            Support.insertCalllogFor(user, "export1_96", "", caller, direction, now - 60000 * (4 - direction),
                                     direction === 3 ? 0 : 7);
            shell.callLogUpdated();
        }
    }

    function hangUpAny() {
        if (!loggedIn())
            return;
        var dp = page().zkDialPage;
        if (dp && (dp.flipable.state !== "" || dp.numPad.callerLine.open || dp.callDirection === 3)) {
            Dialer.hangupAll();
            tryVerify(function () { return dp.flipable.state === "" && !dp.numPad.callerLine.open; }, 15000,
                      "call ended");
            waitForSide("");
        }
        tryVerify(function () { return callerState().state !== "running"; }, 20000, "the caller done");
    }

    // Each case starts logged in, on the dial page, with no call, no
    // overlay and an empty entry.
    function init() {
        var open = ["pageMenu", "themeGrid", "missedCallDialog", "dialPicker", "receiverPicker", "contactPicker",
                    "deleteContactConfirm"];
        function overlays() {
            var found = [];
            for (var i = 0; i < open.length; ++i) {
                for (var f = findNamed(shell, open[i]); f; f = f.parent)
                    if (typeof f.hide === "function" && "fogClickable" in f) {
                        if (f.visible)
                            found.push(f);
                        break;
                    }
            }
            return found;
        }
        overlays().forEach(function (f) { f.hide(); });
        tryVerify(function () { return overlays().length === 0; }, 5000, "overlays closed");
        var confirm = page().confirmDialog;
        if (confirm && confirm.status !== 3 /* closed */) {
            tryVerify(function () { return confirm.status === 1 || confirm.status === 3; }, 5000);
            if (confirm.status === 1)
                confirm.reject();
            tryVerify(function () { return confirm.status === 3 && confirm.__fader.alpha === 0; }, 5000,
                      "confirmation closed");
        }
        if (!loggedIn()) {
            if (page().objectName === "setupPage")
                shell.switchPage("loginPage");
            waitForLoginPage();
            logIn();
        }
        hangUpAny();
        if (page().objectName !== "dialPage")
            goTo("dialPage");
        dialPage().numPad.entry.clear();
        mouseMove(shell, test.width - 3, test.height - 3);
    }

    // The tool bar's menu and the setup page it leads to, before log-in.
    function test_a0_menu_and_setup_before_login() {
        logOut();
        var menu = openPageMenu();
        clickText(menu, "Setup", "Setup entry");
        tryVerify(function () { return page().objectName === "setupPage" && !shell.pageStack.busy; }, 5000);
        settle(page());
        checkAllShown(shell, "setup page");
        checkContrast("setup page");
        clickText(page(), "Cancel", "Cancel of the setup page");
        tryVerify(function () { return page().objectName === "loginPage" && !shell.pageStack.busy; }, 5000);
        settle(page().usernameBox);
    }

    function openPageMenu() {
        clickNamed(shell, "settingsButton", "settings button");
        var menu = null;
        tryVerify(function () { menu = shownNamed(shell, "pageMenu"); return menu !== null; }, 5000, "page menu");
        settle(menu);
        checkAllShown(menu, "page menu");
        checkContrast("page menu", menu);
        return menu;
    }

    function test_a_login() {
        logOut();
        var login = page();
        checkAllShown(shell, "log-in page");
        checkContrast("log-in page");
        expectReachable(login.usernameBox, "user name box");
        expectReachable(login.passwordField, "password field");
        logIn();
        // No click after log-in: the keyboard is the pad's.
        typeText("12");
        compare(page().zkDialPage.numPad.dialNumber, "12", "digits typed right after log-in");
    }

    // A press aimed at a key while the pad still slides in after log-in
    // lands on that key.
    function test_a1_press_while_the_pad_slides_in() {
        // A busy machine may run the whole slide between two looks of the
        // test; the log-in is then made again, a bounded number of times.
        var caught = null, looks = [];
        for (var attempt = 0; attempt < 6 && !caught; ++attempt) {
            logOut();
            submitLogin();
            caught = padOnItsWayIn();
            looks.push(caught ? caught.seen : "already at rest");
        }
        verify(caught, "the pad on its way in: " + looks.join("; "));
        mouseClick(shell, caught.aim.x, caught.aim.y);
        settle(caught.dp.flipable);
        compare(caught.dp.numPad.dialNumber, "2", "the press on the sliding pad: " + caught.seen);
    }

    // Where to aim at the key 2 while the dial page slides in after log-in
    // from one side and the card within it from the other, at a look when
    // that key is still well away from where it comes to rest; null when
    // the slide was over before any look caught it.
    function padOnItsWayIn() {
        var found = null;
        tryVerify(function () {
            var dp = page() && page().objectName === "dialPage" ? page().zkDialPage : null;
            if (!dp || dp.width <= 0)
                return false;
            var key = dp.numPad.keyFor("2");
            var settledX = (dp.width - dp.flipable.width) / 2;
            var now = key.mapToItem(shell, key.width / 2, key.height / 2);
            var inPage = key.mapToItem(dp, key.width / 2, key.height / 2);
            var origin = shell.pageStack.mapToItem(shell, 0, 0);
            var aim = { x: origin.x + inPage.x - (dp.flipable.x - settledX), y: origin.y + inPage.y };
            if (Math.abs(now.x - aim.x) > key.width / 2) {
                found = { dp: dp, aim: aim, seen: "key at " + Math.round(now.x) + ", aim " + JSON.stringify(aim) };
                return true;
            }
            // Arrived: the card has faded in at its place and the stack is still.
            return dp.state === "first" && dp.flipable.x === settledX && dp.flipable.opacity === 1
                   && !shell.pageStack.busy;
        }, 20000, "the dial page after log-in");
        return found;
    }

    function test_b_keyboard_reaches_pad() {
        var pad = page().zkDialPage.numPad;
        typeText("12");
        compare(pad.dialNumber, "12", "digits typed on the dial page");
        // A click on a key, then the keyboard again.
        mouseClick(pad.keyFor("3"));
        typeText("4");
        compare(pad.dialNumber, "1234", "digits typed after a click on the pad");
        keyClick(Qt.Key_Backspace);
        compare(pad.dialNumber, "123");
        keyPress(Qt.Key_Backspace);
        keyRelease(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        compare(pad.dialNumber, pad.entry.placeHolderText);
    }

    function test_c_dial_page_idle() {
        var pad = page().zkDialPage.numPad;
        checkAllShown(shell, "dial page, idle");
        for (var i = 0; i < 12; ++i)
            expectReachable(pad.keys.itemAt(i), "key " + pad.keyTable[i][0]);
        expectReachable(pad.callButton, "call button");
        expectReachable(pad.hangupButton, "hang-up button");
    }

    function dialPage() { return shell.pageStack.currentPage.zkDialPage; }

    function rectOf(item) {
        var r = Geo.rectIn(item, Geo.rootOf(item));
        return { x: Math.round(r.x), y: Math.round(r.y), width: item.width, height: item.height };
    }

    // Waits until the card has finished turning to the given side.
    function waitForSide(side) {
        var flip = dialPage().flipable;
        tryCompare(flip, "state", side, 15000, "card side");
        tryVerify(function () {
            var angle = flip.transform[0].angle;
            return flip.scale === 1 && angle === (side === "back" ? 180 : 0);
        }, 3000, "card turned");
    }

    // Waits until the dial page stands where it comes to rest: slid and
    // faded in, the card unturned at full size, no caller line, the
    // navigation bar shown and the page stack still.
    function dialPageAtRest(dp) {
        tryVerify(function () {
            var flip = dp.flipable;
            return dp.state === "first" && flip.x === dp.settledCardX && flip.opacity === 1 && flip.state === ""
                   && flip.scale === 1 && flip.transform[0].angle === 0 && dp.numPad.callerLine.height === 0
                   && shell.navBarVisible && !shell.pageStack.busy;
        }, 15000, "the dial page at rest");
        settle(dp.numPad);
    }

    function test_d_outgoing_call() {
        var page = dialPage();
        var pad = page.numPad;
        var label = pad.entry.textInput;
        // The whole number stays readable while it is typed.
        for (var i = 0; i < caller.length; ++i) {
            keyClick(caller.charAt(i));
            verify(!label.truncated && label.contentWidth <= label.width + 0.5,
                   "entry shows all of " + pad.dialNumber + " (" + label.contentWidth + " in " + label.width + ")");
        }
        compare(pad.dialNumber, caller);
        dialPageAtRest(page);
        var hangupAtRest = rectOf(pad.hangupButton);
        var callAtRest = rectOf(pad.callButton);

        var invites = sipRequests("INVITE").length, byes = sipRequests("BYE").length;
        var dtmfBefore = dtmfDigits();
        // Where the buttons are at each step of the caller line's opening,
        // until the call connects and the card turns (which moves them on
        // purpose): on a busy machine the call may connect before the line
        // is fully open, so each step is looked at as it is drawn.
        var steps = [];
        function look() {
            if (page.flipable.state === "")
                steps.push({ line: pad.callerLine.height, hangup: rectOf(pad.hangupButton),
                             call: rectOf(pad.callButton) });
        }
        pad.callerLine.heightChanged.connect(look);
        try {
            keyClick(Qt.Key_Return);
            tryVerify(function () { return sipRequests("INVITE").length === invites + 1; }, 10000, "INVITE sent");
            tryVerify(function () {
                return pad.callerLine.height === 60 && pad.callerLine.opacity === 1 || page.flipable.state === "back";
            }, 10000, "the caller line open, or the call connected");
        } finally {
            pad.callerLine.heightChanged.disconnect(look);
        }
        verify(JSON.stringify(sipRequests("INVITE")[invites]).indexOf("sip:" + caller + "@") >= 0);
        verify(steps.length > 0, "the caller line opened before the call connected");
        // The buttons stay under the pointer while the caller line opens.
        for (var s = 0; s < steps.length; ++s) {
            compare(JSON.stringify(steps[s].hangup), JSON.stringify(hangupAtRest),
                    "hang-up button during the call set-up, the caller line " + steps[s].line + " px open");
            compare(JSON.stringify(steps[s].call), JSON.stringify(callAtRest),
                    "call button during the call set-up, the caller line " + steps[s].line + " px open");
        }
        if (page.flipable.state === "") {
            checkAllShown(shell, "dial page, calling");
            checkContrast("dial page, calling");
        } else {
            console.log("the call connected before its caller line was fully open: the dial page while calling"
                        + " is not looked at");
        }

        waitForSide("back");
        compare(page.stateInd, "Connected");
        checkAllShown(shell, "in-call side");
        checkContrast("in-call side");
        var inCallHangup = page.inCallPad.hangupButton;
        expectReachable(inCallHangup, "in-call hang-up button");
        var r = rectOf(inCallHangup);
        var aim = { x: hangupAtRest.x + hangupAtRest.width / 2, y: hangupAtRest.y + hangupAtRest.height / 2 };
        verify(aim.x >= r.x && aim.x <= r.x + r.width && aim.y >= r.y && aim.y <= r.y + r.height,
               "the in-call hang-up lies under the pad's hang-up " + JSON.stringify(r));

        // Digits typed on the in-call side go into the call.
        typeText("5#");
        tryVerify(function () { return dtmfDigits() === dtmfBefore + "5#"; }, 10000, "DTMF 5 and # at the far end");

        keyClick(Qt.Key_Escape);
        tryVerify(function () { return sipRequests("BYE").length === byes + 1; }, 10000, "BYE after Escape");
        waitForSide("");
        compare(pad.dialNumber, pad.entry.placeHolderText);
        // Back on the pad the keyboard is the pad's again.
        typeText("7");
        compare(pad.dialNumber, "7");
        keyClick(Qt.Key_Backspace);
    }

    function dtmfDigits() {
        return sipEvents(function (e) { return e.event === "dtmf"; }).map(function (e) { return e.digit; }).join("");
    }

    function callerState() {
        return JSON.parse(fakes("GET", "/call"));
    }

    function incomingCard() {
        var loader = shell.pageStack.currentPage.dialingCall;
        return loader && loader.item ? loader.item.view : null;
    }

    function test_e_incoming_call_answered_with_enter() {
        var page = dialPage();
        fakes("POST", "/call/answered");
        tryVerify(function () { var c = incomingCard(); return c && c.visible && c.state === "incoming"; },
                  15000, "incoming-call card");
        compare(page.callNumber, caller);
        settle(incomingCard());
        // The card is modal: what lies under it is covered on purpose.
        var card = incomingCard();
        checkAllShown(card, "incoming-call card");
        expectReachable(card.body.answerButton, "Answer");
        expectReachable(card.body.hangupButton, "Hang-up");

        keyClick(Qt.Key_Return);
        waitForSide("back");
        tryVerify(function () { return !incomingCard().visible; }, 3000, "card gone once the call is answered");
        checkAllShown(shell, "in-call side of an answered call");
        keyClick(Qt.Key_Escape);
        tryVerify(function () { return callerState().state === "done"; }, 15000, "caller got BYE");
        compare(callerState().status, 0);
        waitForSide("");
    }

    // The caller places the call as soon as the registration is answered,
    // before the pages after log-in exist: once the dial page is there the
    // card comes and answers the call; a caller who gives up before that
    // leaves a missed call.
    property string callAtRegistration: ""
    property string pageAtCall: ""
    Connections {
        target: CallManager
        function onIncomingCall(path) { test.pageAtCall = test.page() ? test.page().objectName : "" }
        function onRegStateChanged(acc_id) {
            if (acc_id !== 200 || test.callAtRegistration === "")
                return;
            var xhr = new XMLHttpRequest();
            xhr.open("POST", testHelper.environment("ZK_FAKES_CONTROL") + "/call/" + test.callAtRegistration);
            xhr.send();
            test.callAtRegistration = "";
        }
    }

    function test_e0_incoming_call_right_after_registration_data() {
        return [
            { tag: "answered", scenario: "answered", answered: true },
            { tag: "caller gives up at once", scenario: "abandoned", answered: false },
        ];
    }

    function test_e0_incoming_call_right_after_registration(data) {
        logOut();
        var missedBefore = shell.missedCallNum;
        callAtRegistration = data.scenario;
        pageAtCall = "";
        try {
            submitLogin();
            tryVerify(function () { return pageAtCall !== ""; }, 20000, "the incoming call");
            compare(pageAtCall, "loginPage", "the page when the call came");
            if (data.answered) {
                tryVerify(function () { var c = incomingCard(); return c && c.visible && c.state === "incoming"; },
                          15000, "incoming-call card");
                compare(page().objectName, "dialPage");
                compare(dialPage().callNumber, caller);
                compare(incomingCard().callMsisdn, caller);
                settle(incomingCard());
                keyClick(Qt.Key_Return);
                waitForSide("back");
                keyClick(Qt.Key_Escape);
            }
            tryVerify(function () { return callerState().state === "done"; }, 15000, "the caller done");
            compare(callerState().status, 0);
            tryVerify(function () { return page().objectName === "dialPage" && !shell.pageStack.busy; }, 15000,
                      "logged in");
            waitForSide("");
            if (!data.answered) {
                tryCompare(shell, "missedCallNum", missedBefore + 1, 5000, "missed calls");
                var last = Support.getLastNCallLog(1).rows.item(0);
                compare([last.number, last.direction, last.duration], [caller, 3, 0], "the missed call's row");
                wait(shell.incomingTimer.interval + 100);
                var card = incomingCard();
                verify(!card || !card.visible, "no card for a call that has ended");
            }
        } finally {
            callAtRegistration = "";
            Dialer.hangupAll();
        }
    }

    function test_f_incoming_call_missed() {
        var missedBefore = shell.missedCallNum;
        fakes("POST", "/call/missed");
        tryVerify(function () { var c = incomingCard(); return c && c.visible; }, 15000, "incoming-call card");
        tryVerify(function () { return !incomingCard().visible; }, 15000, "card gone when the caller gives up");
        tryVerify(function () { return callerState().state === "done"; }, 15000);
        compare(callerState().status, 0);
        compare(shell.missedCallNum, missedBefore + 1);
    }

    // The caller gives up before the card is up (the dial page is there):
    // one missed call with its number, no card for a call that has ended.
    function test_f_incoming_call_abandoned_before_the_card() {
        var missedBefore = shell.missedCallNum;
        var before = Support.getLastNCallLog(1).rows;
        var lastIdBefore = before.length > 0 ? before.item(0).id : 0;
        fakes("POST", "/call/abandoned");
        tryVerify(function () { return callerState().state === "done"; }, 15000, "the caller done");
        compare(callerState().status, 0);
        tryCompare(shell, "missedCallNum", missedBefore + 1, 5000, "missed calls");
        wait(shell.incomingTimer.interval + 100);
        // Counted by id: the log may be at its cap, which keeps its length.
        var rows = Support.getLastNCallLog(5).rows, added = 0;
        for (var i = 0; i < rows.length; ++i)
            if (rows.item(i).id > lastIdBefore)
                ++added;
        compare(added, 1, "rows logged for the call");
        var last = Support.getLastNCallLog(1).rows.item(0);
        compare([last.number, last.direction, last.duration], [caller, 3, 0], "the missed call's row");
        var card = incomingCard();
        verify(!card || !card.visible, "no card for a call that has ended");
    }

    // Every page of the navigation bar, as the user reaches it.
    function test_g_pages_data() {
        return [
            // The dialled, the answered and the missed call seeded at the start.
            { tag: "history", page: "callHistoryPage", shows: caller },
            { tag: "contacts", page: "contactsPage" },
            { tag: "call-back", page: "callbackPage" },
            { tag: "SMS", page: "smsPage" },
            // Headlines from the feed server.
            { tag: "news", page: "newsPage", shows: "Headline" },
            { tag: "dial pad again", page: "dialPage" },
        ];
    }

    function test_g_pages(data) {
        var p = goTo(data.page);
        verify(p.width > 0 && p.height > 0, data.tag + " page has a size: " + p.width + "x" + p.height);
        var looked = checkAllShown(shell, data.tag + " page");
        checkContrast(data.tag + " page");
        verify(looked > 10, data.tag + ": only " + looked + " things shown");
        if (data.shows) {
            var texts = shownTexts(p, data.shows);
            verify(texts.length > 0, data.tag + " shows " + data.shows);
        }
    }

    // The dialled, the answered and the missed call each in their tab.
    function test_h0_history_tabs_data() {
        return [
            { tag: "dialled", tab: 1 },
            { tag: "received", tab: 2 },
            { tag: "missed", tab: 3 },
            { tag: "all", tab: 0 },
        ];
    }

    function test_h0_history_tabs(data) {
        var p = goTo("callHistoryPage");
        clickTab(p, data.tab, data.tag + " tab");
        checkAllShown(shell, "history, " + data.tag);
        checkContrast("history, " + data.tag);
        tryVerify(function () { return shownTexts(p, caller).length > 0; }, 3000, data.tag + " row of " + caller);
    }

    function test_h_history_redial() {
        var p = goTo("callHistoryPage");
        var number = shownTexts(p, caller)[0];
        verify(number !== undefined, "a row of " + caller);
        // The row's buttons show while the pointer rests on it.
        hover(number);
        var invites = sipRequests("INVITE").length;
        clickNamed(p, "callButton", "redial button of a row");
        tryVerify(function () { return sipRequests("INVITE").length === invites + 1; }, 10000, "redial");
        verify(JSON.stringify(sipRequests("INVITE")[invites]).indexOf("sip:" + caller + "@") >= 0);
        compare(page().objectName, "dialPage");
        waitForSide("back");
        keyClick(Qt.Key_Escape);
        waitForSide("");
    }

    function test_i_sms_sent() {
        var p = goTo("smsPage");
        clickNamed(p, "receiverField", "receiver field");
        typeText("13700001111");
        clickNamed(p, "contentEdit", "message field");
        typeText("Hello there");
        checkContrast("SMS page, filled in");
        var before = web("/sms").length;
        clickNamed(p, "sendButton", "Send");
        tryVerify(function () { return web("/sms").length === before + 1; }, 10000, "SMS at the web service");
        var sent = JSON.stringify(web("/sms")[before]);
        verify(sent.indexOf("13700001111") >= 0 && sent.indexOf("Hello there") >= 0, sent);
        // The second tab lists what was sent.
        clickTab(p, 1, "sent messages tab");
        checkAllShown(shell, "SMS page, sent messages");
        checkContrast("SMS page, sent messages");
        tryVerify(function () { return shownTexts(p, "Hello there").length > 0; }, 5000, "sent message listed");
        clickTab(p, 0, "new message tab");
    }

    function test_j_callback_requested() {
        var p = goTo("callbackPage");
        clickNamed(p, "destinationField", "destination field");
        typeText("02088887777");
        checkAllShown(shell, "call-back page, filled in");
        checkContrast("call-back page, filled in");
        var before = web("/callbacks").length;
        clickNamed(p, "dialButton", "call-back button");
        tryVerify(function () { return web("/callbacks").length === before + 1; }, 10000, "call-back request");
        verify(JSON.stringify(web("/callbacks")[before]).indexOf("02088887777") >= 0);
    }

    function serverNames() {
        return serverBook().map(function (r) { return r.name; });
    }

    function fillEntry(name, number) {
        var entry = page();
        compare(entry.objectName, "newContactPage");
        tryCompare(shell.pageStack, "busy", false, 5000);
        settle(entry);
        checkAllShown(shell, "contact entry");
        checkContrast("contact entry");
        clickNamed(entry, "nameInput", "name field");
        entry.nameField.text = "";
        typeText(name);
        if (number !== "") {
            clickNamed(entry, "numberInput", "number field");
            typeText(number);
        }
        clickNamed(entry, "saveButton", "Save");
        // The entry says so, then the user goes back to the list.
        tryVerify(function () { return entry.infoBar.visible; }, 5000, "saved");
        clickNamed(entry, "backButton", "Back");
        tryVerify(function () { return page().objectName === "contactsPage" && !shell.pageStack.busy; }, 5000);
    }

    function test_k_contact_added_edited_deleted() {
        var p = goTo("contactsPage");
        clickNamed(p, "addContactButton", "new contact button");
        tryVerify(function () { return page().objectName === "newContactPage"; }, 5000);
        fillEntry("Carol", "13700002222");
        tryVerify(function () { return serverNames().indexOf("Carol") >= 0; }, 10000, "contact uploaded");

        p = goTo("contactsPage");
        contactRow(p, "Carol");
        clickNamed(p, "editButton", "edit button of a contact");
        tryVerify(function () { return page().objectName === "newContactPage"; }, 5000);
        fillEntry("Carol B", "");
        tryVerify(function () { return serverNames().indexOf("Carol B") >= 0; }, 10000, "contact renamed");

        p = goTo("contactsPage");
        contactRow(p, "Carol B");
        clickNamed(p, "deleteButton", "delete button of a contact");
        // Dialogs lie in the window's top layer.
        var confirm = null;
        tryVerify(function () { confirm = shownNamed(shell, "deleteContactConfirm"); return confirm !== null; },
                  5000, "delete confirmation");
        settle(confirm);
        checkAllShown(confirm, "delete confirmation");
        checkContrast("delete confirmation", confirm);
        clickNamed(confirm, "acceptButton", "OK of the confirmation");
        tryCompare(confirm, "visible", false, 3000);
        tryVerify(function () { return serverNames().indexOf("Carol B") < 0; }, 10000, "contact deleted");
    }

    function test_l_picker_fills_entry_data() {
        return [
            { tag: "history", button: "historyButton", row: caller },
            { tag: "address book", button: "addressBookButton", row: "13700001111", name: "Dora" },
            // Its name and number wider than the row together, sought by
            // the number in the picker's search.
            { tag: "address book, long name", button: "addressBookButton", row: "861391234567890123",
              name: "Featherstonehaugh-Montmorency Wilhelmina", search: true },
        ];
    }

    // A picker's row chosen with the mouse lands in the field it serves.
    function test_l_picker_fills_entry(data) {
        if (data.name)
            Support.addContactLocal(1, Support.getAccountIdByName(user), "", "", data.name, null, data.row, "", -1);
        goTo("dialPage");
        var pad = dialPage().numPad;
        clickNamed(pad.entry, data.button, data.tag + " button");
        if (data.search) {
            tryVerify(function () { return pad.pickerSearch.activeFocus; }, 5000, "the picker's search");
            typeText(data.row);
        }
        tryVerify(function () { return pad.picker.visible && shownTexts(pad.picker, data.row).length > 0; },
                  5000, data.tag + " picker with " + data.row);
        settle(pad.picker.surface);
        checkAllShown(pad.picker, data.tag + " picker");
        checkContrast(data.tag + " picker", pad.picker);
        clickText(pad.picker, data.row, "picker row " + data.row);
        tryCompare(pad, "dialNumber", data.row, 3000);
        tryCompare(pad.picker, "visible", false, 3000);
        // The keyboard is the pad's again.
        keyClick(Qt.Key_Backspace);
        compare(pad.dialNumber, data.row.substring(0, data.row.length - 1));
        pad.entry.clear();
    }

    // Each button of the header explains itself under the pointer, in
    // full inside the window.
    function test_m_header_tooltips_data() {
        return [
            { tag: "charge", button: "chargeButton", tip: "Charge" },
            { tag: "free days", button: "freedayButton", tip: "Free Days" },
            { tag: "show mobile", button: "showMobileButton", tip: "Show Mobile" },
            { tag: "encryption", button: "encryptButton", tip: "crypt" },
        ];
    }

    function test_m_header_tooltips(data) {
        var button = shownNamed(shell, data.button);
        verify(button !== null, data.button);
        expectReachable(button, data.tag + " button");
        hover(button);
        var tip = null;
        tryVerify(function () {
            tip = shownTexts(shell, data.tip).filter(function (t) { return Geo.effectivelyShown(t); })[0];
            return tip !== undefined && Geo.visibleRect(tip).width > 0;
        }, 5000, data.tag + " tooltip");
        // Shown in full: the bubble around the text too.
        var bubble = tip.parent;
        // It grows in from nothing; measured once grown.
        tryVerify(function () { return bubble.parent.scale === 1; }, 3000, "tooltip grown");
        var r = Geo.visibleRect(bubble), full = Geo.rectIn(bubble, Geo.rootOf(bubble));
        verify(Math.abs(r.x - full.x) < 0.5 && Math.abs(r.width - full.width) < 0.5
               && Math.abs(r.height - full.height) < 0.5,
               data.tag + " tooltip cut: " + Geo.describe(full) + " shows " + Geo.describe(r));
        checkContrast(data.tag + " tooltip", bubble);
        mouseMove(shell, test.width - 3, test.height - 3);
    }

    function test_n_missed_calls_dialog() {
        Support.insertCalllogFor(user, "export1_96", "", "02088887777", 3, new Date().getTime(), 0);
        shell.callLogUpdated();
        shell.missedCallNum = 1;
        clickNamed(shell, "missedCallsButton", "missed-calls button");
        var dialog = null;
        tryVerify(function () { dialog = shownNamed(shell, "missedCallDialog"); return dialog !== null; },
                  5000, "missed-calls dialog");
        settle(dialog);
        checkAllShown(dialog, "missed-calls dialog");
        checkContrast("missed-calls dialog", dialog);
        verify(shownTexts(dialog, "02088887777").length > 0, "the latest call listed");
        clickNamed(dialog, "ignoreAllButton", "Ignore all");
        tryVerify(function () { return shownNamed(shell, "missedCallDialog") === null; }, 5000, "dialog closed");
        compare(shell.missedCallNum, 0);
    }

    // The logged-in menu and the window's skins, each readable.
    function test_o_menu_and_skins() {
        var menu = openPageMenu();
        // A click beside the menu closes it.
        mouseClick(shell, 5, 300);
        tryVerify(function () { return shownNamed(shell, "pageMenu") === null; }, 5000, "menu closed");
        clickNamed(shell, "skinsButton", "skins button");
        var grid = null;
        tryVerify(function () { grid = shownNamed(shell, "themeGrid"); return grid !== null; }, 5000, "skins");
        settle(grid);
        checkAllShown(grid.parent, "skins dialog");
        var names = ["c", "f", "d", "h", "default"];
        for (var i = 0; i < names.length; ++i) {
            if (i > 0) {
                clickNamed(shell, "skinsButton", "skins button");
                tryVerify(function () { grid = shownNamed(shell, "themeGrid"); return grid !== null; }, 5000);
                settle(grid);
            }
            clickNamed(grid, "theme_" + names[i], "skin " + names[i]);
            // A click beside the dialog closes it; the chosen skin stays.
            mouseClick(shell, 5, 450);
            tryVerify(function () { return shownNamed(shell, "themeGrid") === null; }, 5000, "skins closed");
            // The new background fades in.
            settle(shell.background);
            checkContrast("skin " + names[i]);
        }
    }

    // --- keys, stale texts, spilled texts -------------------------------

    function waitShown(name, root) {
        var item = null;
        tryVerify(function () { item = shownNamed(root || shell, name); return item !== null; }, 5000, name + " shown");
        return item;
    }

    function waitGone(item, what) {
        tryVerify(function () { return !item.visible || item.opacity === 0; }, 5000, what + " closed");
        // The dimming behind a dialog fades after it.
        if ("__fader" in item)
            tryVerify(function () { return item.status === 3 && item.__fader.alpha === 0; }, 5000,
                      what + ": dimming gone");
    }

    function openConfirm(kind) {
        var p = page();
        if (kind === "delete contact") {
            p = goTo("contactsPage");
            contactRow(p, "Erin");
            clickNamed(p, "deleteButton", "delete button of a contact");
            var box = waitShown("deleteContactConfirm");
            settle(box);
            return box;
        }
        if (kind === "save recording") {
            dialPage().recordingPrompt.show();
            settle(dialPage().recordingPrompt);
            return dialPage().recordingPrompt;
        }
        var menu = openPageMenu();
        clickText(menu, kind === "log-out" ? "Logout" : "Quit", kind + " entry");
        var confirm = page().confirmDialog;
        tryCompare(confirm, "opacity", 1, 5000);
        return confirm;
    }

    function test_p_dialogs_take_their_keys_data() {
        return [
            { tag: "delete contact" },
            { tag: "log-out" },
            { tag: "quit" },
            { tag: "save recording" },
        ];
    }

    // Escape leaves each dialog untouched, Return accepts it; while it is
    // open its default button wears the focus mark.
    function test_p_dialogs_take_their_keys(data) {
        if (data.tag === "delete contact") {
            Support.addContactLocal(1, Support.getAccountIdByName(user), "", "", "Erin", null, "13700003333", "", -1);
            goTo("contactsPage").reloadModel();
        }
        var calls = mainWindow.recorder.calls.length;
        var dialog = openConfirm(data.tag);
        tryVerify(function () { return shownNamed(dialog, "focusMark") !== null; }, 5000,
                  data.tag + ": the default button shows the focus");
        keyClick(Qt.Key_Escape);
        waitGone(dialog, data.tag);
        compare(page().objectName, data.tag === "delete contact" ? "contactsPage" : "dialPage",
                "Escape changed nothing");
        compare(mainWindow.recorder.calls.slice(calls).filter(function (c) {
            return c.indexOf("quitApp") === 0 || c.indexOf("setSaveFileDialog") === 0; }), []);

        dialog = openConfirm(data.tag);
        keyClick(Qt.Key_Return);
        if (data.tag === "delete contact") {
            tryVerify(function () { return shownTexts(page(), "Erin").length === 0; }, 5000, "contact deleted");
        } else if (data.tag === "log-out") {
            tryVerify(function () { return page().objectName === "loginPage"; }, 5000, "logged out");
        } else if (data.tag === "quit") {
            tryVerify(function () { return mainWindow.recorder.lastCall.indexOf("quitApp") === 0; }, 5000,
                      "quit asked for");
        } else {
            tryVerify(function () { return mainWindow.recorder.lastCall.indexOf("setSaveFileDialog") === 0; },
                      5000, "save dialog asked for");
        }
        waitGone(dialog, data.tag);
    }

    // --- modal boxes hold the keyboard ---------------------------------

    readonly property string otherAccount: "13600001111"
    // A contact of its own for each case, never a row left from the one before.
    property int boxRuns: 0

    // Removes what a case left in a table and shows the page's list anew.
    function dropRows(sql, args, pageName) {
        Support.openDb().transaction(function (tx) { tx.executeSql(sql, args); });
        findNamed(shell.pageStack, pageName).reloadModel();
    }

    function dialPageItem() { return findNamed(shell.pageStack, "dialPage"); }

    // What a key that slipped past a box would change behind it: the page,
    // the pad's number, the calls at the SIP server and, before log-in,
    // the form.
    function behindTheBox() {
        var s = { page: page().objectName, dialling: shell.dialTimer.running,
                  invites: sipRequests("INVITE").length, byes: sipRequests("BYE").length };
        var dp = dialPageItem();
        if (dp)
            s.number = dp.numPad.dialNumber;
        if (page().objectName === "loginPage") {
            s.user = page().usernameBox.current;
            s.password = page().passwordField.text;
            s.form = page().state;
        }
        return JSON.stringify(s);
    }

    function boxUp(box) {
        if ("status" in box)
            return box.status === 1;
        return box.visible && box.opacity === 1;
    }

    // Clicks the button of that name nearest to `t`: in the row it shows.
    function clickNear(t, name, what) {
        var b = null;
        tryVerify(function () {
            for (var p = t.parent; p && !b; p = p.parent)
                b = shownNamed(p, name);
            return b !== null;
        }, 5000, what + " shown");
        expectReachable(b, what);
        mouseClick(b);
    }

    function padOnTop() {
        shell.switchPage("dialPage");
        return dialPageItem().numPad;
    }

    // For each box: how the user brings it up (open), what behind it then
    // asks for the keyboard and so gets it once the box has gone (behind),
    // and a reading that the box's OK moves on by one (acted).
    function boxCase(name) {
        var cases = {
            "save recording": {
                open: function () {
                    var dp = dialPage();
                    typeText(caller);
                    keyClick(Qt.Key_Return);
                    waitForSide("back");
                    mouseClick(dp.inCallPad.recordButton);
                    tryVerify(function () { return dp.flipable.hasRecording; }, 3000, "recording");
                    var byes = sipRequests("BYE").length;
                    mouseClick(dp.inCallPad.hangupButton);
                    tryVerify(function () { return sipRequests("BYE").length === byes + 1; }, 10000, "BYE");
                    tryVerify(function () { return dp.recordingPrompt.visible; }, 5000, "the prompt");
                    return dp.recordingPrompt;
                },
                // The card turns back to the pad after the prompt came up;
                // at the turn the pad asks for the keyboard.
                behind: function () { waitForSide(""); return dialPage().numPad; },
                acted: function () { return mainWindow.recorder.calls.filter(function (c) {
                    return c.indexOf("setSaveFileDialog") === 0; }).length; },
            },
            "delete call": {
                open: function () {
                    Support.insertCalllogFor(user, "export1_96", "", "02055556666", 1, new Date().getTime(), 3);
                    shell.callLogUpdated();
                    var p = goTo("callHistoryPage");
                    var t = null;
                    tryVerify(function () { t = shownTexts(p, "02055556666")[0]; return t !== undefined; }, 5000,
                              "the call listed");
                    hover(t);
                    clickNear(t, "removeButton", "delete button of a call");
                    return waitShown("deleteConfirm");
                },
                // A call coming in turns the shell to the dial page.
                behind: padOnTop,
                acted: function () {
                    return -rowsOf("SELECT count(*) AS n FROM calllog WHERE number = ?", ["02055556666"]);
                },
                after: function () {
                    dropRows("DELETE FROM calllog WHERE number = ?", ["02055556666"], "callHistoryPage");
                },
            },
            "delete contact": {
                // In a group of its own, which starts folded.
                name: "Fiona " + String.fromCharCode(65 + boxRuns % 26),
                group: "Box " + String.fromCharCode(65 + boxRuns++ % 26),
                open: function () {
                    Support.addContactLocal(1, Support.getAccountIdByName(user), "", this.group, this.name, null,
                                            "13700004444", "", -1);
                    var p = goTo("contactsPage");
                    p.reloadModel();
                    var header = null, t = null, name = this.name, group = this.group;
                    tryVerify(function () { header = shownTexts(p, group + "[")[0]; return header !== undefined; },
                              5000, "the contact's group");
                    mouseClick(header);
                    // The group unfolds in an animation; the row is whole at its end.
                    tryVerify(function () {
                        t = shownTexts(p, name)[0];
                        return t !== undefined && Geo.visibleRect(t.parent).height >= t.parent.height - 0.5;
                    }, 5000, name + " unfolded");
                    hover(t);
                    clickNear(t, "deleteButton", "delete button of a contact");
                    return waitShown("deleteContactConfirm");
                },
                behind: padOnTop,
                acted: function () {
                    return -rowsOf("SELECT count(*) AS n FROM contacts WHERE name = ?", [this.name]);
                },
                after: function () { dropRows("DELETE FROM contacts WHERE name = ?", [this.name], "contactsPage"); },
            },
            "delete message": {
                open: function () {
                    Support.insertMessage(user, "13700005555", "", "Box test", 1, 1, new Date().getTime(), 1, false, "");
                    shell.smsMessagesUpdated();
                    var p = goTo("smsPage");
                    clickTab(p, 1, "sent messages tab");
                    var t = null;
                    tryVerify(function () { t = shownTexts(p, "13700005555")[0]; return t !== undefined; }, 5000,
                              "the message listed");
                    // The list slides in after the tab.
                    settle(t);
                    hover(t);
                    clickNear(t, "deleteSmsButton", "delete button of a message");
                    return waitShown("deleteSmsConfirm");
                },
                behind: padOnTop,
                acted: function () {
                    return -rowsOf("SELECT count(*) AS n FROM message WHERE receiver = ?", ["13700005555"]);
                },
                after: function () {
                    var rows = findNamed(shell.pageStack, "smsPage").historyList.model;
                    for (var r = rows.count - 1; r >= 0; --r) {
                        if (rows.get(r).receiver === "13700005555") {
                            Support.deleteSmsById(rows.get(r).messageid);
                            rows.remove(r);
                        }
                    }
                    clickTab(goTo("smsPage"), 0, "new message tab");
                },
            },
            "delete account": {
                open: function () {
                    // Listed below the user's own, so that deleting it
                    // leaves the form as it is.
                    if (!Support.accountExists(otherAccount))
                        Support.addAccount(otherAccount, "", false, false, false, "");
                    Support.openDb().transaction(function (tx) {
                        tx.executeSql("UPDATE accounts SET lastlogintime = 0 WHERE username = ?", [otherAccount]); });
                    logOut();
                    var login = page();
                    var combo = login.usernameBox;
                    // The marker at the box's right end opens the drop-down.
                    mouseClick(combo, combo.width - 14, combo.height / 2);
                    var t = null;
                    tryVerify(function () { t = shownTexts(combo.dropDown, otherAccount)[0]; return t !== undefined; },
                              5000, "the account listed");
                    settle(combo.dropDown);
                    clickNear(t, "removeAccount", "delete icon of an account");
                    return login.deleteBox;
                },
                // The form coming back (as after Cancel) gives its user
                // name the keyboard.
                behind: function () {
                    var login = page();
                    login.state = "";
                    login.state = "first";
                    return login.usernameBox;
                },
                acted: function () { return Support.accountExists(otherAccount) ? 0 : 1; },
                after: function () {
                    var rs = Support.getAccounts();
                    for (var i = 0; i < rs.rows.length; ++i)
                        if (String(rs.rows.item(i).username) === otherAccount)
                            Support.deleteAccount(rs.rows.item(i).id);
                },
            },
            "log-out": {
                open: function () {
                    clickText(openPageMenu(), "Logout", "Logout entry");
                    return page().confirmDialog;
                },
                // The shell turns to the dial page, as for a call coming in.
                behind: padOnTop,
                acted: function () { return page().objectName === "loginPage" ? 1 : 0; },
            },
            "quit": {
                open: function () {
                    clickText(openPageMenu(), "Quit", "Quit entry");
                    return page().confirmDialog;
                },
                behind: padOnTop,
                acted: function () { return mainWindow.recorder.calls.filter(function (c) {
                    return c.indexOf("quitApp") === 0; }).length; },
            },
            "skins": {
                open: function () {
                    clickNamed(shell, "skinsButton", "skins button");
                    var box = waitShown("themeGrid");
                    while (!("fogClickable" in box))
                        box = box.parent;
                    settle(box);
                    return box;
                },
                // Nothing behind asks: the pad had the keyboard before.
                behind: function () { return dialPage().numPad; },
                acted: function () { return Support.getAccountTheme(user); },
            },
            "message": {
                // Return on the empty pad: "No number specified!".
                open: function () {
                    keyClick(Qt.Key_Return);
                    var m = page().messageDialog;
                    tryCompare(m, "state", "shown", 3000);
                    compare(m.mesg, "No number specified!");
                    return m;
                },
                behind: padOnTop,
                acted: function () { return 0; },
            },
        };
        return cases[name];
    }

    function test_p1_boxes_hold_the_keyboard_data() {
        var rows = [];
        ["save recording", "delete call", "delete contact", "delete message", "delete account", "log-out", "quit",
         "message"].forEach(function (box) {
            rows.push({ tag: box + ", Escape", box: box, key: Qt.Key_Escape, acts: false });
            rows.push({ tag: box + ", Return", box: box, key: Qt.Key_Return, acts: box !== "message" });
        });
        // An overlay of the header, with nothing behind asking; its Return
        // takes the skin under the grid's cursor, the one already stored.
        rows.push({ tag: "skins, Escape", box: "skins", key: Qt.Key_Escape, acts: false });
        return rows;
    }

    // With a box up and the page behind it asking for the keyboard (the
    // card turning back after a call, a page switch, the log-in form coming
    // back), digits change nothing behind the box and place no call; Return
    // does what the box's OK does and Escape what its Cancel does, neither
    // reaching behind; once the box has gone the keyboard is with what
    // asked for it, or else with what had it before.
    function test_p1_boxes_hold_the_keyboard(data) {
        var c = boxCase(data.box);
        var box = null;
        try {
            box = c.open();
            var acted = c.acted();
            var asker = c.behind();
            tryVerify(function () { return boxUp(box); }, 5000, "the box up");
            var before = behindTheBox();
            typeText("456");
            compare(behindTheBox(), before, "digits typed with the box up");
            verify(boxUp(box), "the box stays up while digits are typed");

            keyClick(data.key);
            waitGone(box, data.tag);
            if (data.acts)
                tryVerify(function () { return c.acted() === acted + 1; }, 5000, "what OK does, done");
            else
                compare(c.acted(), acted, "nothing done");
            if (data.acts && data.box === "log-out")
                return;
            compare(behindTheBox(), before, "behind the box after " + data.tag);
            tryVerify(function () { return asker.activeFocus; }, 3000, "the keyboard back behind the box");
        } finally {
            if (box && boxUp(box)) {
                if ("status" in box)
                    box.reject();
                else if ("fogClickable" in box)
                    box.hide();
                else
                    box.state = "hidden";
                waitGone(box, "left open");
            }
            if (c.after)
                c.after();
        }
    }

    function test_p2_keys_reach_only_the_page_in_front_data() {
        return [
            { tag: "history in front of the dial page", front: "callHistoryPage", back: "dialPage" },
            { tag: "contacts in front of the dial page", front: "contactsPage", back: "dialPage" },
            { tag: "call-back in front of the dial page", front: "callbackPage", back: "dialPage" },
            { tag: "sms in front of the dial page", front: "smsPage", back: "dialPage" },
            { tag: "news in front of the dial page", front: "newsPage", back: "dialPage" },
            // Last: on a fault, Return behind the setup page sends the log-in form.
            { tag: "setup page over the log-in page", front: "setupPage", back: "loginPage" }
        ];
    }

    // Keys typed on a page never reach the page it stands in front of (the
    // log-in form behind the setup page, the dial pad behind another page),
    // neither while the pages still slide nor once they are at rest, and
    // once that page is in front again its keyboard is where it was.
    function test_p2_keys_reach_only_the_page_in_front(data) {
        var back = null;
        if (data.back === "loginPage") {
            logOut();
            back = page();
            mouseClick(back.usernameBox);
            back.usernameBox.current = "";
            typeText("138");
        } else {
            back = page();
            typeText("12");
            compare(dialPage().numPad.dialNumber, "12", "digits on the pad");
        }
        try {
            keysWhileSliding(data, back);
            if (data.back === "loginPage") {
                tryVerify(function () { return page().objectName === data.front && !shell.pageStack.busy; }, 5000,
                          data.front);
                settle(page());
            } else {
                goTo(data.front);
            }
            keysInFront(data, back);
        } finally {
            if (page().objectName === "setupPage") {
                clickText(page(), "Cancel", "Cancel of the setup page");
                waitForLoginPage();
            }
        }
    }

    // Digits and Return typed at once, while the page behind is still on
    // its way out (the log-in page sliding away under the setup page), or
    // still on its way in when the user has already gone on to another page
    // (the dial page, left for the page in front before it came to rest).
    // A busy machine may end the slide before the keys are typed; the
    // pages are then brought in again, a bounded number of times.
    function keysWhileSliding(data, back) {
        var slot = back.parent;
        var held = data.back === "loginPage" ? back.usernameBox.current : back.zkDialPage.numPad.dialNumber;
        var invites = sipRequests("INVITE").length;
        var caught = false, looks = [];
        for (var attempt = 0; attempt < 6 && !caught; ++attempt) {
            if (data.back === "loginPage") {
                if (page().objectName === data.front) {
                    clickText(page(), "Cancel", "Cancel of the setup page");
                    waitForLoginPage();
                }
                clickText(openPageMenu(), "Setup", "Setup entry");
                tryVerify(function () { return page().objectName === data.front; }, 5000, data.front);
            } else {
                if (page().objectName !== data.front)
                    goTo(data.front);
                var pad = back.zkDialPage.numPad;
                mouseClick(findNamed(shell, "nav_" + data.back));
                // The pad takes the keyboard back as its page comes in.
                tryVerify(function () { return pad.activeFocus || !slot.busy; }, 5000, "the pad's keyboard back");
                if (!slot.busy) {
                    looks.push("the dial page at rest before the user went on");
                    continue;
                }
                mouseClick(findNamed(shell, "nav_" + data.front));
                compare(page().objectName, data.front, "gone on to " + data.front);
            }
            var at = Math.round(slot.x);
            var sliding = slot.busy;
            typeText("456");
            keyClick(Qt.Key_Return);
            caught = sliding && slot.busy;
            looks.push(caught ? "typed with " + data.back + " at x " + at : "typed after the slide");
            if (data.back === "loginPage") {
                compare(back.usernameBox.current, held, "the user name behind the setup page as it slides");
                compare(back.passwordField.text, "", "the password behind the setup page as it slides");
                compare(back.state, "first", "the log-in form not sent");
            } else {
                compare(back.zkDialPage.numPad.dialNumber, held, "the pad behind " + data.front + " as it slides");
            }
            compare(shell.dialTimer.running, false, "no call dialled behind " + data.front + " as it slides");
            compare(sipRequests("INVITE").length, invites, "no INVITE");
            compare(page().objectName, data.front, "still in front");
        }
        verify(caught, "keys typed while " + data.back + " slides: " + looks.join("; "));
    }

    function keysInFront(data, back) {
        var before = behindTheBox();
        var held = data.back === "loginPage" ? back.usernameBox.current : back.zkDialPage.numPad.dialNumber;
        typeText("456");
        // Return on the pad starts the shell's dial timer at once.
        keyClick(Qt.Key_Return);
        var now = JSON.parse(behindTheBox());
        compare(now.page, data.front, "still in front");
        compare(now.dialling, false, "no call dialled behind " + data.front);
        compare(now.invites, JSON.parse(before).invites, "no INVITE");
        if (data.back === "loginPage") {
            compare(back.usernameBox.current, held, "the user name behind the setup page");
            compare(back.passwordField.text, "", "the password behind the setup page");
            clickText(page(), "Cancel", "Cancel of the setup page");
            waitForLoginPage();
            typeText("7");
            compare(back.usernameBox.current, held + "7", "the keyboard back in the user name");
        } else {
            compare(back.zkDialPage.numPad.dialNumber, held, "the pad behind " + data.front);
            goTo("dialPage");
            typeText("3");
            compare(dialPage().numPad.dialNumber, held + "3", "the keyboard back on the pad");
        }
    }

    // The dial pad's picker from the keyboard: Escape closes it, it opens
    // with an empty search, Return in the search leads into the list and
    // Return there takes the row.
    function test_q_picker_keys() {
        var pad = dialPage().numPad;
        clickNamed(pad.entry, "historyButton", "history button");
        tryVerify(function () { return pad.picker.visible && pad.pickerModel.count > 0; }, 5000, "history picker");
        settle(pad.picker.surface);
        verify(pad.pickerSearch.activeFocus, "the search has the keyboard");
        verify(shownNamed(pad.picker, "focusMark") !== null, "the search shows the focus");
        typeText("139");
        keyClick(Qt.Key_Escape);
        tryCompare(pad.picker, "visible", false, 3000);
        keyClick("5");
        compare(pad.dialNumber, "5", "the keyboard is the pad's again");
        pad.entry.clear();

        clickNamed(pad.entry, "historyButton", "history button");
        tryVerify(function () { return pad.picker.visible && pad.pickerModel.count > 0; }, 5000, "history picker again");
        compare(pad.pickerSearch.current, "", "the search starts empty");
        var first = String(pad.pickerModel.get(0).e164);
        keyClick(Qt.Key_Return);
        verify(pad.picker.list.activeFocus, "Return in the search leads into the list");
        compare(pad.picker.list.currentIndex, 0);
        keyClick(Qt.Key_Return);
        tryCompare(pad, "dialNumber", first, 3000);
        tryCompare(pad.picker, "visible", false, 3000);
    }

    function answerWithReturnAndHangUp() {
        tryVerify(function () { var c = incomingCard(); return c && c.visible && c.state === "incoming"; },
                  15000, "incoming-call card");
        keyClick(Qt.Key_Return);
        waitForSide("back");
        keyClick(Qt.Key_Escape);
        tryVerify(function () { return callerState().state === "done"; }, 15000, "caller got BYE");
        waitForSide("");
    }

    // After "Ignore All" the page has the keyboard again: Return answers
    // the next call.
    function test_r_return_answers_after_ignore_all() {
        Support.insertCalllogFor(user, "export1_96", "", "02088880000", 3, new Date().getTime(), 0);
        shell.missedCallNum = 1;
        clickNamed(shell, "missedCallsButton", "missed-calls button");
        var dialog = waitShown("missedCallDialog");
        settle(dialog);
        clickNamed(dialog, "ignoreAllButton", "Ignore all");
        tryVerify(function () { return shownNamed(shell, "missedCallDialog") === null; }, 5000, "dialog closed");
        fakes("POST", "/call/answered");
        answerWithReturnAndHangUp();
    }

    function callerLineTexts(pad) {
        var out = [];
        for (var i = 0; i < pad.callerLine.children.length; ++i) {
            var c = pad.callerLine.children[i];
            if (typeof c.text === "string")
                out.push(c.text);
        }
        return out;
    }

    function callerLineText(pad, start) {
        for (var i = 0; i < pad.callerLine.children.length; ++i) {
            var c = pad.callerLine.children[i];
            if (typeof c.text === "string" && c.text.indexOf(start) === 0)
                return c;
        }
        return null;
    }

    function dialAndWaitConnected(number) {
        typeText(number);
        keyClick(Qt.Key_Return);
        waitForSide("back");
    }

    // The card of an incoming call shows neither the number nor the rate
    // of the call before.
    function test_s_incoming_card_after_a_call() {
        var pad = dialPage().numPad;
        var before = "13700005555";
        dialAndWaitConnected(before);
        tryVerify(function () { return pad.rateText.text !== ""; }, 10000, "the rate of the first call");
        keyClick(Qt.Key_Escape);
        waitForSide("");
        fakes("POST", "/call/answered");
        var stale = [];
        tryVerify(function () {
            if (pad.callerLine.open)
                callerLineTexts(pad).forEach(function (t) { if (t.indexOf(before) >= 0) stale.push(t); });
            if (pad.callerLine.open && pad.rateText.text !== "")
                stale.push(pad.rateText.text);
            var c = incomingCard();
            return c && c.visible && c.state === "incoming";
        }, 15000, "incoming-call card");
        compare(pad.rateText.text, "", "no rate under the card");
        compare(stale, [], "texts of the previous call");
        answerWithReturnAndHangUp();
    }

    // A rate that has not come when its call ends is given up with it: its
    // connection goes at once, and an answer the host sends after the end
    // shows neither under the number of the call that comes in next nor
    // anywhere else.
    function test_s_rate_given_up_with_its_call_data() {
        return [
            { tag: "host still sending at the call's end", rule: { body: '{"minute": "120", "rate": 0.1, "free_minute": 0}',
                                                              drip_ms: 200 } },
            { tag: "answer sent after the call's end", rule: { hold: "rate-late" } }
        ];
    }

    function test_s_rate_given_up_with_its_call(d) {
        var ratePath = "/wap/interface/QueryFreeRate.jsp";
        var pad = dialPage().numPad;
        var r = { role: "service", path: ratePath, times: 1 };
        for (var k in d.rule)
            r[k] = d.rule[k];
        rule(r);
        var asked = requestsOn(ratePath).length;
        var givenUp = testHelper.countLines("Support: given up " + ratePath);
        dialAndWaitConnected("13700006666");
        tryVerify(function () { return requestsOn(ratePath).length > asked; }, 10000, "the rate asked for");
        if (d.rule.drip_ms)
            tryVerify(function () {
                var s = web("/streams").filter(function (st) { return st.path === ratePath; });
                return s.length && s[s.length - 1].sent > 0;
            }, 10000, "the host sending the rate");
        keyClick(Qt.Key_Escape);
        waitForSide("");
        tryVerify(function () { return testHelper.countLines("Support: given up " + ratePath) > givenUp; }, 10000,
                  "the rate's request given up at the call's end");
        if (d.rule.drip_ms)
            tryVerify(function () {
                var s = web("/streams").filter(function (st) { return st.path === ratePath; });
                return s[s.length - 1].closed;
            }, 10000, "the rate's connection closed at the call's end");
        else
            release("rate-late");
        fakes("POST", "/call/answered");
        var stale = [];
        tryVerify(function () {
            if (pad.rateText.text !== "" && stale.indexOf(pad.rateText.text) < 0)
                stale.push(pad.rateText.text);
            var c = incomingCard();
            return c && c.visible && c.state === "incoming";
        }, 15000, "incoming-call card");
        compare(stale, [], "the rate of the call before");
        answerWithReturnAndHangUp();
        compare(pad.rateText.text, "", "the rate of the call before, after the next call");
    }

    // The pad's caller line counts the call in DTMF mode, on a second call
    // after the pad's own hang-up, and a long caller name ends inside it.
    function test_t_dtmf_timer_on_a_second_call() {
        var number = "13700006666";
        Support.addContactLocal(1, Support.getAccountIdByName(user), "", "", "Maximiliana Bartholomew-Smythe", null,
                                number, "", -1);
        var dp = dialPage();
        dialAndWaitConnected("12");
        // The pad's hang-up: Escape.
        keyClick(Qt.Key_Escape);
        waitForSide("");
        dialAndWaitConnected(number);
        expectReachable(dp.inCallPad.dtmfButton, "DTMF button");
        mouseClick(dp.inCallPad.dtmfButton);
        waitForSide("");
        compare(dp.numPad.state, "dtmf");
        tryVerify(function () { return dp.numPad.callDuration !== "00:00:00"; }, 10000, "the DTMF caller line counts");
        var line = callerLineText(dp.numPad, "Maximiliana");
        verify(line !== null, "the caller's name: " + callerLineTexts(dp.numPad));
        verify(Geo.visibleRect(line).width + 0.5 >= Math.min(line.width, line.contentWidth),
               "caller line cut: " + line.contentWidth + " wide in " + Geo.visibleRect(line).width);
        checkAllShown(shell, "DTMF caller line");
        keyClick(Qt.Key_Escape);
        waitForSide("");
    }

    function fieldInput(field) {
        return findNamed(field, "input");
    }

    function test_u_long_text_stays_in_its_field_data() {
        return [
            { tag: "SMS receivers", page: "smsPage", field: "receiverField", text: "13700001111,13700002222,13700003333" },
            { tag: "call-back number", page: "callbackPage", field: "destinationField", text: "1234567890123456789" },
            { tag: "contact search", page: "contactsPage", field: "contactSearch", text: "somebody with a long name" },
            { tag: "picker search", page: "dialPage", field: "pickerSearch", text: "13912345678901234567" },
        ];
    }

    function test_u_long_text_stays_in_its_field(data) {
        var p = goTo(data.page);
        if (data.field === "pickerSearch")
            clickNamed(p, "addressBookButton", "address book button");
        var field = waitShown(data.field, shell);
        settle(field);
        var input = fieldInput(field);
        input.text = "";
        mouseClick(field);
        typeText(data.text);
        compare(input.text, data.text);
        var frame = Geo.rectIn(field, Geo.rootOf(field));
        var r = Geo.rectIn(input, Geo.rootOf(input));
        verify(r.x >= frame.x - 0.5 && r.x + r.width <= frame.x + frame.width + 0.5,
               data.tag + ": the text reaches " + Geo.describe(r) + " past its frame " + Geo.describe(frame));
        var cursor = input.mapToItem(Geo.rootOf(input), input.cursorRectangle.x, 0);
        verify(cursor.x >= frame.x && cursor.x <= frame.x + frame.width, data.tag + ": the cursor is in sight");
        checkAllShown(field, data.tag + " with a long text");
        input.text = "";
    }

    // A number too long for the entry loses its first digits, at a size
    // still read at a glance.
    function test_v_dial_entry_long_number() {
        var pad = dialPage().numPad;
        typeText("0012345678901234567890");
        var label = pad.entry.textInput;
        verify(label.truncated, "elided: " + pad.dialNumber + " " + label.contentWidth + " in " + label.width);
        verify(label.contentHeight >= readable.height - 1,
               "text " + label.contentHeight + " high, readable from " + readable.height);
    }

    FontMetrics {
        id: readable
        font.family: "Arial"
        font.bold: true
        font.pixelSize: 13
    }

    // The number of a contact shows whole while the row's buttons are
    // hidden; the names of search results end in an ellipsis.
    function test_w_contact_rows_and_results() {
        var longName = "Bartholomew Maximilian Fitzgerald-Smythe";
        var p = goTo("contactsPage");
        var people = [["Fay", "13912340000"], [longName, "13912340001"]];
        for (var i = 0; i < people.length; ++i) {
            clickNamed(p, "addContactButton", "new contact button");
            tryVerify(function () { return page().objectName === "newContactPage"; }, 5000);
            fillEntry(people[i][0], people[i][1]);
        }
        p = page();
        contactRow(p, "Fay");
        mouseMove(shell, test.width - 3, test.height - 3);
        var number = null;
        tryVerify(function () {
            number = shownTexts(p, "13912340000")[0];
            return number !== undefined && !number.truncated;
        }, 3000, "the whole number " + (number ? number.width + " wide" : ""));

        var search = shownNamed(p, "contactSearch");
        mouseClick(search);
        typeText("Bartholomew");
        var result = null;
        tryVerify(function () { result = shownNamed(shell, "resultText"); return result !== null; }, 5000, "a result");
        var view = result;
        while (view && view.objectName !== "resultView")
            view = view.parent;
        verify(view !== null, "the result list");
        var end = result.mapToItem(view, result.width, 0);
        verify(end.x <= view.width + 0.5, "the result runs " + (end.x - view.width) + " past its list");
        keyClick(Qt.Key_Escape);
        search.current = "";
    }

    // A company's book of 50,000 contacts: 20 groups of 2,500 (a contact in
    // each in turn), or all of them in one group; the result chosen lies at
    // the end of its group.
    function test_w1_call_from_a_chosen_result_data() {
        return [
            { tag: "groups of 2,500", department: "'Department ' || substr('0' || (n % 20), -2)",
              chosen: "Book 49981" },
            { tag: "one group", department: "'Company'", chosen: "Book 49990" },
        ];
    }

    function dropBook() {
        Support.openDb().transaction(function (tx) { tx.executeSql("DELETE FROM contacts WHERE name LIKE 'Book %'"); });
    }

    // The resident memory in MB once the script engine has collected what
    // it no longer holds.
    function residentMB() {
        gc();
        return testHelper.residentKiB() / 1024;
    }

    // Search, choose the result, call from its row, hang up, come back and
    // scroll over the group's end and back: choosing keeps no memory, however
    // deep the row lies, and the rows made are those that come into view.
    function test_w1_call_from_a_chosen_result(data) {
        dropBook();
        Support.openDb().transaction(function (tx) {
            tx.executeSql("WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n < 49999) "
                          + "INSERT INTO contacts(accountid, addresstype, memo, department, name, deviceType, e164, "
                          + "shorte164, nodeid) SELECT ?, 2, 'export1_96', " + data.department + ", "
                          + "'Book ' || substr('0000' || n, -5), 3, '139' || (20000000 + n), '', 1000 + n FROM i",
                          [Support.getAccountIdByName(user)]);
        });
        var p = goTo("contactsPage");
        p.reloadModel();
        var loaded = residentMB();

        var search = shownNamed(p, "contactSearch");
        mouseClick(search);
        search.current = "";
        typeText(data.chosen);
        var result = null;
        tryVerify(function () {
            var results = shownNamed(shell, "resultView");
            if (!results)
                return false;
            // Past the rows of the searches typed before it.
            results.forceLayout();
            result = results.count === 1 ? results.itemAtIndex(0) : null;
            return result !== null && shownTexts(result, data.chosen).length > 0;
        }, 5000, "the one result " + data.chosen);
        var typed = residentMB();
        mouseClick(result);
        var groups = shownNamed(p, "groupList");
        var row = null;
        tryVerify(function () {
            var t = shownTexts(groups, data.chosen).filter(function (t) { return t.text === data.chosen; })[0];
            for (row = t; row && row.objectName !== "contactRow"; row = row.parent) {}
            return row && row.activeFocus;
        }, 5000, data.chosen + " focused in its open group");
        settle(row);
        var kept = residentMB() - typed;

        // Rows made in the chosen group from here on, and how far the list
        // is scrolled meanwhile.
        var group = groups.currentItem;
        var rows = findNamed(group, "groupRows").contentItem;
        var made = 0, known = rows.children.length;
        function counted() {
            made += Math.max(0, rows.children.length - known);
            known = rows.children.length;
        }
        var travelled = 0, lastY = groups.contentY;
        function moved() {
            travelled += Math.abs(groups.contentY - lastY);
            lastY = groups.contentY;
        }
        rows.childrenChanged.connect(counted);
        groups.contentYChanged.connect(moved);

        var invites = sipRequests("INVITE").length, byes = sipRequests("BYE").length;
        clickNamed(row, "callButton", "call button of " + data.chosen);
        tryVerify(function () { return sipRequests("INVITE").length === invites + 1; }, 10000, "INVITE sent");
        verify(JSON.stringify(sipRequests("INVITE")[invites]).indexOf(row.number) >= 0, "called " + row.number);
        waitForSide("back");
        keyClick(Qt.Key_Escape);
        tryVerify(function () { return sipRequests("BYE").length === byes + 1; }, 10000, "BYE");
        waitForSide("");
        p = goTo("contactsPage");

        // The wheel, until the group's end has left the view (or the list
        // has ended), then back until its last rows are seen again.
        function wheel(notch, done) {
            for (var i = 0; i < 12 && !done(); ++i) {
                mouseWheel(groups, groups.width / 2, groups.height / 2, 0, notch);
                tryVerify(function () { return !groups.moving && !groups.flicking; }, 5000, "the list at rest");
            }
        }
        var end = group.y + group.height;
        wheel(-120, function () { return groups.contentY > end || groups.atYEnd; });
        wheel(120, function () { return groups.contentY + groups.height < end - 3 * 58; });
        rows.childrenChanged.disconnect(counted);
        groups.contentYChanged.disconnect(moved);
        var seen = Math.ceil(travelled / 58) + 2 * (Math.ceil(groups.height / 58) + 1);
        verify(made <= seen, "rows made: " + made + " for " + Math.round(travelled) + " px scrolled");
        verify(kept < 2, "the choice kept " + kept.toFixed(1) + " MB");
        var grown = residentMB() - loaded;
        verify(grown < 20, "memory " + grown.toFixed(1) + " MB above the loaded book");

        dropBook();
        p.reloadModel();
        search.current = "";
    }

    // A long list of receivers ends before the date of its row.
    function test_x_sms_history_long_receivers() {
        var p = goTo("smsPage");
        clickNamed(p, "receiverField", "receiver field");
        typeText("13700001111,13700002222,13700003333");
        clickNamed(p, "contentEdit", "message field");
        typeText("To three");
        var before = web("/sms").length;
        clickNamed(p, "sendButton", "Send");
        tryVerify(function () { return web("/sms").length === before + 1; }, 10000, "SMS at the web service");
        clickTab(p, 1, "sent messages tab");
        tryVerify(function () { return shownTexts(p, "To three").length > 0; }, 5000, "sent message listed");
        // The list slides in after the tab.
        var receivers = shownTexts(p, "13700001111,13700002222,13700003333")[0];
        settle(receivers);
        // The row's date is its one text of its own.
        var row = receivers.parent.parent, date = null;
        for (var i = 0; i < row.children.length; ++i)
            if (typeof row.children[i].text === "string" && "font" in row.children[i])
                date = row.children[i];
        verify(date !== null, "the date shown");
        var r = Geo.rectIn(receivers, Geo.rootOf(receivers)), d = Geo.rectIn(date, Geo.rootOf(date));
        verify(r.x + Math.min(receivers.width, receivers.contentWidth) <= d.x + 0.5,
               "receivers " + Geo.describe(r) + " run into the date " + Geo.describe(d));
        checkAllShown(shell, "SMS history, long receivers");
        clickTab(p, 0, "new message tab");
    }

    // The avatar list of the contact entry opens inside the window.
    function test_x1_avatar_list_inside_the_window() {
        var p = goTo("contactsPage");
        clickNamed(p, "addContactButton", "new contact button");
        tryVerify(function () { return page().objectName === "newContactPage" && !shell.pageStack.busy; }, 5000);
        settle(page());
        var combo = null;
        tryVerify(function () { combo = shownNamed(page(), "avatarCombo"); return combo !== null; }, 5000, "avatar combo");
        clickNamed(combo, "marker", "avatar list marker");
        var list = waitShown("dropDown", shell);
        settle(list);
        var r = Geo.rectIn(list, Geo.rootOf(list));
        verify(r.y >= 0 && r.y + r.height <= test.height + 0.5, "avatar list at " + Geo.describe(r));
        clickNamed(combo, "marker", "avatar list marker");
        clickNamed(page(), "backButton", "Back");
        tryVerify(function () { return page().objectName === "contactsPage" && !shell.pageStack.busy; }, 5000);
    }

    // What under `root` shows itself, but for `except` and what lies in it:
    // each text by where its letters are painted, each image and each
    // control that takes clicks by its box, cut by the ancestors that clip
    // it; with its rectangle in the window.
    function shownThings(root, except) {
        var out = [];
        function visit(item) {
            if (item === except || !item.visible || item.opacity <= 0)
                return;
            var isText = "text" in item && "font" in item && "contentWidth" in item
                    && typeof item.text === "string" && item.text.trim() !== "";
            var isImage = "source" in item && "status" in item && !("sourceComponent" in item)
                    && String(item.source) !== "";
            var isControl = Geo.takesMouse(item) && !isBackdrop(item);
            if ((isText || isImage || isControl) && Geo.effectivelyShown(item)) {
                var r = isText ? Geo.paintedRect(item, Geo.rootOf(item)) : Geo.rectIn(item, Geo.rootOf(item));
                for (var p = item.parent; p; p = p.parent)
                    if (p.clip)
                        r = Geo.intersect(r, Geo.rectIn(p, Geo.rootOf(item)));
                if (r.width > 0 && r.height > 0)
                    out.push({ name: String(item) + (item.objectName ? " '" + item.objectName + "'" : "")
                                     + (isText ? " '" + item.text.substring(0, 30) + "'" : ""), rect: r });
            }
            for (var i = 0; i < item.children.length; ++i)
                visit(item.children[i]);
        }
        visit(root);
        return out;
    }

    function test_x2_entry_messages_cover_nothing_data() {
        return [
            { tag: "no name", name: "", number: "", says: "Please fill contact name first" },
            { tag: "no number", name: "Gail", number: "", says: "Please fill phone number first" },
            { tag: "saved", name: "Gail", number: "13700007777", says: "Save complete." },
        ];
    }

    // The contact entry's message, once unrolled, lies wholly inside the
    // page and the window, its letters inside what shows of it, and over
    // nothing of the page: not the large avatar, the form, nor the buttons.
    // It is looked at the moment it has grown to its full height, before it
    // rolls up again two seconds later.
    function test_x2_entry_messages_cover_nothing(data) {
        var p = goTo("contactsPage");
        clickNamed(p, "addContactButton", "new contact button");
        tryVerify(function () { return page().objectName === "newContactPage" && !shell.pageStack.busy; }, 5000);
        var entry = page();
        settle(entry);
        if (data.name !== "") {
            clickNamed(entry, "nameInput", "name field");
            typeText(data.name);
        }
        if (data.number !== "") {
            clickNamed(entry, "numberInput", "number field");
            typeText(data.number);
        }
        var bar = entry.infoBar;
        var label = null;
        for (var i = 0; i < bar.children.length; ++i)
            if ("font" in bar.children[i] && typeof bar.children[i].text === "string")
                label = bar.children[i];
        var covered = null;
        var outside = null;
        function look() {
            if (covered !== null || Math.abs(bar.height - (label.height + 2 * bar.verticalMargins)) > 0.5)
                return;
            var r = Geo.visibleRect(bar);
            // A part past the window's edge covers nothing, and shows nothing
            // either: the box and the letters are measured whole.
            var root = Geo.rootOf(bar);
            var room = Geo.intersect(Geo.rectIn(entry, root),
                                     { x: 0, y: 0, width: root.width, height: root.height });
            var box = Geo.rectIn(bar, root);
            var letters = Geo.paintedRect(label, root);
            outside = [];
            if (!Geo.contains(room, box))
                outside.push("the message's box at " + Geo.describe(box) + " leaves the page at "
                             + Geo.describe(room));
            if (!Geo.contains(Geo.intersect(room, r), letters))
                outside.push("its text painted at " + Geo.describe(letters) + " shows only in "
                             + Geo.describe(Geo.intersect(room, r)));
            covered = shownThings(entry, bar).filter(function (t) {
                var o = Geo.intersect(r, t.rect);
                return o.width > 0.5 && o.height > 0.5;
            }).map(function (t) { return t.name + " at " + Geo.describe(t.rect) + " under the message at "
                                         + Geo.describe(r); });
            if (covered.length > 0 || outside.length > 0)
                keepScreenshot("contact entry message " + data.tag);
        }
        bar.heightChanged.connect(look);
        try {
            clickNamed(entry, "saveButton", "Save");
            tryVerify(function () { return covered !== null; }, 5000, "the message unrolled");
            verify(label.text.indexOf(data.says) >= 0, "the message: " + label.text);
            compare(outside, [], "where the message '" + data.says + "' lies");
            compare(covered, [], "what the message '" + data.says + "' lies over");
        } finally {
            bar.heightChanged.disconnect(look);
            // A saved contact goes back to the list by itself.
            if (data.tag !== "saved" && page() === entry)
                clickNamed(entry, "backButton", "Back");
            tryVerify(function () { return page().objectName === "contactsPage" && !shell.pageStack.busy; }, 5000,
                      "back on the list");
            if (data.tag === "saved")
                dropRows("DELETE FROM contacts WHERE name = ?", [data.name], "contactsPage");
        }
    }

    // Leaving the skins dialog straight from an entry undoes the preview.
    function test_y_skins_preview_undone_from_an_entry() {
        var stored = style.icon(Support.getAccountTheme(user));
        clickNamed(shell, "skinsButton", "skins button");
        var grid = waitShown("themeGrid");
        settle(grid);
        var entry = shownNamed(grid, stored === style.icon("f") ? "theme_d" : "theme_f");
        var key = entry.objectName.substring(6);
        hover(entry);
        tryCompare(shell.background, "pendingSource", style.icon(key), 3000);
        // Straight from the entry to the page below the dialog.
        var below = entry.mapToItem(shell, entry.width / 2, grid.parent.height + 40);
        mouseMove(shell, below.x, below.y);
        tryCompare(shell.background, "pendingSource", stored, 3000);
        mouseClick(shell, 5, 450);
        tryVerify(function () { return shownNamed(shell, "themeGrid") === null; }, 5000, "skins closed");
    }

    // The skins from the keyboard: the arrows move, Return takes the skin,
    // Escape closes.
    function test_y1_skins_keys() {
        var stored = Support.getAccountTheme(user);
        clickNamed(shell, "skinsButton", "skins button");
        var grid = waitShown("themeGrid");
        settle(grid);
        verify(grid.activeFocus, "the skins have the keyboard");
        verify(shownNamed(grid, "focusMark") !== null, "the current skin shows the focus");
        var start = grid.currentIndex;
        keyClick(start + 1 < grid.count ? Qt.Key_Right : Qt.Key_Left);
        var index = grid.currentIndex;
        verify(index !== start);
        keyClick(Qt.Key_Return);
        var key = ["", "c", "f", "d", "h"][index];
        tryCompare(shell.background, "pendingSource", style.icon(key), 3000);
        compare(Support.getAccountTheme(user), key);
        keyClick(Qt.Key_Escape);
        tryVerify(function () { return shownNamed(shell, "themeGrid") === null; }, 5000, "skins closed by Escape");
        Support.updateAccountTheme(user, stored);
        shell.changeBackground(stored);
    }

    readonly property QtObject style: QtObject {
        function icon(key) { return "image://theme/" + key; }
    }

    // Last: nothing the visit did raised a script error or a binding loop.
    function test_z_no_script_errors() {
        var lines = ["TypeError", "ReferenceError", "Binding loop", "binding loop"];
        for (var i = 0; i < lines.length; ++i) {
            compare(testHelper.countLines(lines[i]), 0, lines[i] + " in the output");
        }
    }
}
