import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo

// The real shell on the real call engine, against the fakes of the whole
// service (SIPp places the incoming calls), with the engine's word that no
// sound device is available coming while a call rings or goes on, or just
// before: the incoming card's buttons and the call's side are never covered
// by it, the first click on them acts, and the word comes once the call is
// over (or on the page the user turns to), once. A box the user left open
// when the call comes steps aside for it in the same way. The words the
// program says on its own (no sound device, a phone book that did not come)
// take none of the digits, Return or clicks the user meant for the pad.
ShellCase {
    id: test
    shotPrefix: "messages"
    name: "MessagesAndCalls"

    function sipRequests(method) {
        return fakes("GET", "/siplog").split("\n").filter(function (l) { return l !== ""; })
            .map(function (l) { return JSON.parse(l); })
            .filter(function (e) { return e.dir === "rx" && e.method === method; });
    }

    function callerState() { return JSON.parse(fakes("GET", "/call")); }

    function dialPage() { return page().zkDialPage; }

    function incomingCard() {
        var loader = page().dialingCall;
        return loader && loader.item ? loader.item.view : null;
    }

    // Clicks the button of that name in the row showing `text`, which shows
    // its buttons under the pointer.
    function clickInRow(root, text, name, what) {
        var t = null;
        tryVerify(function () { t = shownText(root, text); return t !== null; }, 5000, text + " listed");
        settle(t);
        mouseMove(t, t.width / 2 - 1, t.height / 2);
        mouseMove(t, t.width / 2, t.height / 2);
        var b = null;
        tryVerify(function () {
            for (var p = t.parent; p && !b; p = p.parent)
                b = shownNamed(p, name);
            return b !== null;
        }, 5000, what + " shown");
        expectReachable(b, what);
        mouseClick(b);
    }

    function waitForSide(side) {
        var flip = dialPage().flipable;
        tryCompare(flip, "state", side, 15000, "card side");
        tryVerify(function () {
            return flip.scale === 1 && flip.transform[0].angle === (side === "back" ? 180 : 0);
        }, 3000, "card turned");
    }

    readonly property string noSound: "No sound device is available. Calls go on without sound."

    // How often the shell has told the word so far (its log line).
    function toldCount(word) {
        return testHelper.countLines("told: " + (word || noSound));
    }

    // The word in the notice over the account header, and no box over the
    // page in front.
    function wordShown(where, word) {
        tryCompare(shell, "noticeText", word || noSound, 5000, "the word " + where);
        tryVerify(function () { return shell.notice.height > 20; }, 3000, "the notice unrolled");
        compare(page().messageDialog.state, "hidden", "a box over the page " + where);
    }

    // The word goes by itself.
    function wordGone() {
        tryCompare(shell, "noticeText", "", 10000, "the word gone");
        tryCompare(shell.notice, "height", 0, 3000);
    }

    // A press anywhere takes the page's message away.
    function dismiss(dialog) {
        mouseClick(dialog, dialog.width / 2, dialog.height / 2);
        tryVerify(function () { return !dialog.visible; }, 3000, "the message gone");
    }

    // The engine's word, as it reaches the shell from the device's thread;
    // back once the shell has done what it put off to the next turn of the
    // event loop.
    function noSoundDevice() {
        CallManager.noSoundDevice();
        var after = false;
        Qt.callLater(function () { after = true; });
        tryVerify(function () { return after; }, 5000, "the word taken in");
    }

    function logIn() {
        var options = sipRequests("OPTIONS").length;
        submitLogin();
        tryVerify(function () { return page() && page().objectName === "dialPage"; }, 20000, "logged in");
        tryVerify(function () { return sipRequests("OPTIONS").length > options; }, 10000, "credit query");
        settle(dialPage().flipable);
    }

    function initTestCase() {
        openShell();
        // Time enough to look; less than a user's, so that the cases go on.
        shell.noticeMs = 1500;
        logIn();
    }

    // Each case starts on the dial page at rest, without a call or a message.
    function init() {
        if (page().objectName === "loginPage") {
            waitForLoginPage();
            logIn();
        }
        if (page().objectName !== "dialPage")
            goTo("dialPage");
        waitForSide("");
        var dialog = page().messageDialog;
        if (dialog.visible) {
            dialog.state = "hidden";
            tryVerify(function () { return !dialog.visible; }, 3000, "the message gone");
        }
        wordGone();
        mouseMove(shell, test.width - 3, test.height - 3);
    }

    function cleanup() {
        Dialer.hangupAll();
        tryVerify(function () { return callerState().state !== "running"; }, 20000, "the caller done");
    }

    function test_message_beside_a_call_data() {
        return [
            { tag: "word while the call rings, answered", scenario: "answered", word: "ringing", act: "answer" },
            { tag: "message up when the call comes, answered", scenario: "answered", word: "before", act: "answer" },
            { tag: "word while the call rings, declined", scenario: "declined", word: "ringing", act: "decline" },
            { tag: "word while the call rings, the caller gives up", scenario: "missed", word: "ringing", act: "none" },
            { tag: "word during a call placed from the pad", scenario: "", word: "call", act: "hang up" },
            { tag: "word while the call rings, the user turns to the contacts", scenario: "answered", word: "ringing",
              act: "leave" },
        ];
    }

    function test_message_beside_a_call(data) {
        var dial = dialPage();
        var dialPageItem = page();
        var byes = sipRequests("BYE").length;
        var told = toldCount();
        if (data.word === "before") {
            noSoundDevice();
            wordShown("before the call");
        }
        var card = null;
        if (data.scenario !== "") {
            fakes("POST", "/call/" + data.scenario);
            tryVerify(function () { card = incomingCard(); return card && card.visible && card.state === "incoming"; },
                      15000, "incoming-call card");
            settle(card.body.answerButton);
        } else {
            shell.dial("123", 1);
            waitForSide("back");
        }
        if (data.word !== "before")
            noSoundDevice();
        // (A caller who gives up may be gone already on a busy machine.)
        if (card && card.visible) {
            var dialog = dialPageItem.messageDialog;
            compare(dialog.state, "hidden", "the message over the card");
            if (data.word !== "before")
                compare(shell.noticeText, "", "the word while the call rings");
            settle(dialog);
            expectReachable(card.body.answerButton, "Answer while the message is due");
            expectReachable(card.body.hangupButton, "Decline while the message is due");
        }

        if (data.act === "leave") {
            // Another page: the word shows there, where the call is not.
            goTo("contactsPage");
            wordShown("on the page turned to");
            goTo("dialPage");
            card = incomingCard();
            verify(card && card.visible && card.state === "incoming", "the card still rings");
            expectReachable(card.body.answerButton, "Answer back on the dial page");
        }
        if (data.act === "answer" || data.act === "leave") {
            mouseClick(card.body.answerButton);
            waitForSide("back");
        } else if (data.act === "decline") {
            mouseClick(card.body.hangupButton);
        } else if (data.act === "none") {
            tryVerify(function () { return !incomingCard().visible; }, 15000, "card gone when the caller gives up");
        }
        if (dial.flipable.state === "back") {
            // The call's side, with the message due, is not covered either.
            compare(dialPageItem.messageDialog.state, "hidden", "the message over the call's side");
            if (data.word !== "before" && data.act !== "leave")
                compare(shell.noticeText, "", "the word during the call");
            settle(dial.inCallPad.hangupButton);
            expectReachable(dial.inCallPad.hangupButton, "hang-up of the call's side");
            mouseClick(dial.inCallPad.hangupButton);
            waitForSide("");
        }
        if (data.scenario !== "") {
            tryVerify(function () { return callerState().state === "done"; }, 15000, "the caller done");
            compare(callerState().status, 0, "the caller's scenario");
        } else {
            tryVerify(function () { return sipRequests("BYE").length > byes; }, 10000, "BYE");
        }

        // A word up before the call was told then; one held comes now.
        if (data.act !== "leave" && data.word !== "before")
            wordShown("after the call");
        wordGone();
        // Told once: nothing more to come.
        compare(page().objectName, "dialPage");
        settle(dial.flipable);
        compare(shell.noticeText, "", "the word again");
        verify(!page().messageDialog.visible, "a box after the call");
        compare(toldCount() - told, 1, "times told");
    }

    // The caller rings as soon as the registration is answered, before the
    // pages after log-in exist, and the word comes with the ring while the
    // log-in page is still up: it waits for the call's end, and is told
    // once the call has ended, also when the caller gives up before the
    // dial page is there.
    property string callAtRegistration: ""
    property bool wordWithRing: false
    property string pageAtWord: ""
    property string pageAtEnd: ""
    Connections {
        target: CallManager
        function onRegStateChanged(code) {
            if (code !== 200 || test.callAtRegistration === "")
                return;
            var xhr = new XMLHttpRequest();
            xhr.open("POST", testHelper.environment("ZK_FAKES_CONTROL") + "/call/" + test.callAtRegistration);
            xhr.send();
            test.callAtRegistration = "";
        }
        function onIncomingCall(path) {
            if (!test.wordWithRing)
                return;
            test.wordWithRing = false;
            test.pageAtWord = test.page() ? test.page().objectName : "";
            CallManager.noSoundDevice();
        }
        function onInvstateChanged(invstate) {
            if (invstate === 7 && test.pageAtEnd === "")
                test.pageAtEnd = test.page() ? test.page().objectName : "";
        }
    }
    // Each word as the shell tells it: whether the call had ended by then.
    property var toldAtRegistration: []
    Connections {
        target: test.shell
        function onWordTold(text) {
            test.toldAtRegistration = test.toldAtRegistration.concat([{ text: text, afterCall: test.pageAtEnd !== "" }]);
        }
    }

    function test_message_beside_a_call_at_registration_data() {
        return [
            { tag: "answered on the dial page", scenario: "answered" },
            { tag: "the caller gives up before the dial page", scenario: "abandoned" },
        ];
    }

    function test_message_beside_a_call_at_registration(data) {
        Dialer.hangupAll();
        shell.logout();
        waitForLoginPage();
        pageAtWord = "";
        pageAtEnd = "";
        toldAtRegistration = [];
        callAtRegistration = data.scenario;
        wordWithRing = true;
        try {
            submitLogin();
            tryVerify(function () { return pageAtWord !== ""; }, 20000, "the call and the word");
            compare(pageAtWord, "loginPage", "the page when the word came");
            if (data.scenario === "abandoned") {
                tryVerify(function () { return callerState().state === "done"; }, 15000, "the caller done");
                compare(callerState().status, 0, "the caller's scenario");
                compare(pageAtEnd, "loginPage", "the page when the caller gave up");
                // Told once the call has ended, on the page then in front;
                // the notice is the shell's and stays while the log-in page
                // leaves (on a busy machine it may have gone by itself
                // before the dial page is there).
                tryCompare(test, "toldAtRegistration", [{ text: noSound, afterCall: true }], 10000,
                           "the word told after the call");
                tryVerify(function () { return page().objectName === "dialPage" && !shell.pageStack.busy; }, 20000,
                          "logged in");
                wordGone();
                settle(dialPage().flipable);
                compare(shell.noticeText, "", "the word again");
                compare(toldAtRegistration.length, 1, "the word told again");
                return;
            }
            var card = null;
            tryVerify(function () {
                card = page().objectName === "dialPage" ? incomingCard() : null;
                return card && card.visible && card.state === "incoming";
            }, 15000, "incoming-call card");
            settle(card.body.answerButton);
            var dialPageItem = page();
            compare(dialPageItem.messageDialog.state, "hidden", "the message over the card");
            compare(shell.noticeText, "", "the word while the call rings");
            expectReachable(card.body.answerButton, "Answer of a call that rang at log-in");
            mouseClick(card.body.answerButton);
            waitForSide("back");
            compare(dialPageItem.messageDialog.state, "hidden", "the message over the call's side");
            settle(dialPageItem.zkDialPage.inCallPad.hangupButton);
            mouseClick(dialPageItem.zkDialPage.inCallPad.hangupButton);
            waitForSide("");
            tryVerify(function () { return callerState().state === "done"; }, 15000, "the caller done");
            compare(callerState().status, 0, "the caller's scenario");
            wordShown("after the call");
            wordGone();
        } finally {
            callAtRegistration = "";
            wordWithRing = false;
        }
    }

    function recorded(name) {
        return mainWindow.recorder.calls.filter(function (c) { return c.indexOf(name) === 0; }).length;
    }

    // Gone to the end of its fading: till then its dimming takes clicks.
    function waitGone(box) {
        if ("status" in box)
            tryVerify(function () { return box.status === 3 && box.__fader.alpha === 0; }, 5000, "the box gone");
        else
            tryVerify(function () { return !box.visible; }, 5000, "the box gone");
    }

    function boxUp(box) {
        if ("status" in box)
            return box.status === 1 && box.__fader.visible;
        return box.visible && box.opacity === 1;
    }

    // A box the user left open, as it stands when a call comes: how it is
    // brought up, and a reading that its OK moves on by one.
    function openBox(kind, on) {
        if (kind === "quit" || kind === "log-out") {
            if (on)
                goTo(on);
            // What the page menu's entries do.
            page().actionMenuTriggered(kind === "quit" ? 2 : 1);
            return { box: page().confirmDialog,
                     acted: function () { return kind === "quit" ? recorded("quitApp")
                                                                 : (page().objectName === "loginPage" ? 1 : 0); } };
        }
        if (kind === "recording") {
            // As after a recorded call.
            dialPage().recordingPrompt.show();
            return { box: dialPage().recordingPrompt, acted: function () { return recorded("setSaveFileDialog"); } };
        }
        if (kind === "delete call") {
            if (rowsOf("SELECT count(*) AS n FROM calllog WHERE number = ?", ["02055557777"]) === 0) {
                Support.insertCalllogFor(user, "export1_96", "", "02055557777", 1, new Date().getTime(), 3);
                shell.callLogUpdated();
            }
            var history = goTo("callHistoryPage");
            clickInRow(history, "02055557777", "removeButton", "delete icon of the call");
            return { box: history.deleteConfirm, page: "callHistoryPage",
                     acted: function () { return -rowsOf("SELECT count(*) AS n FROM calllog WHERE number = ?",
                                                         ["02055557777"]); },
                     // Still listed where the user asked about it.
                     listed: function () { return shownText(history, "02055557777") !== null; } };
        }
        if (kind === "call-back picker") {
            // A number dialled before: a row of the picker's history.
            if (rowsOf("SELECT count(*) AS n FROM calllog WHERE number = ?", ["02055558888"]) === 0)
                Support.insertCalllogFor(user, "export1_96", "", "02055558888", 1, new Date().getTime(), 3);
            var callback = goTo("callbackPage");
            callback.destination.text = "";
            var button = null;
            tryVerify(function () { button = shownNamed(callback.destination, "historyButton"); return button; },
                      5000, "the history button");
            expectReachable(button, "the history button");
            mouseClick(button);
            return { box: callback.picker, page: "callbackPage",
                     ready: function () { return callback.contactModel.count > 0; },
                     // The number a choice writes into the destination.
                     acted: function () { return callback.destination.text.length; },
                     listed: function () { return true; } };
        }
        fail("no such box: " + kind);
    }

    // The shell's own boxes, and a page's box whose page is in front at the
    // call's end (the dial page's recording prompt), come back after the
    // call; a box of another page is left unanswered.
    function test_box_left_open_when_a_call_comes_data() {
        return [
            { tag: "quit confirmation, Answer clicked", box: "quit", act: "click", after: "back" },
            { tag: "quit confirmation, Return", box: "quit", act: "Return", after: "back" },
            { tag: "log-out confirmation, Return", box: "log-out", act: "Return", after: "back" },
            { tag: "quit confirmation asked on the history page, Answer clicked", box: "quit", on: "callHistoryPage",
              act: "click", after: "back" },
            { tag: "log-out confirmation asked on the contacts page, Return", box: "log-out", on: "contactsPage",
              act: "Return", after: "back" },
            { tag: "recording prompt, Answer clicked", box: "recording", act: "click", after: "back" },
            { tag: "recording prompt, Return", box: "recording", act: "Return", after: "back" },
            { tag: "delete confirmation of a call, Answer clicked", box: "delete call", act: "click",
              after: "unanswered" },
            { tag: "delete confirmation of a call, Return", box: "delete call", act: "Return", after: "unanswered" },
            { tag: "picker of the call-back page, Answer clicked", box: "call-back picker", act: "click",
              after: "unanswered" },
        ];
    }

    // Where the box's OK (or a picker's first row) stands, in the window:
    // what a click there would have answered.
    function okPoint(box) {
        var ok = findNamed(box, "acceptButton") || findNamed(box, "pickerRow");
        verify(ok !== null, "the box's OK");
        return ok.mapToItem(shell, ok.width / 2, ok.height / 2);
    }

    // A box the user left open covers neither the ringing card nor the
    // call's side: the first click on Answer, or Return, answers the call and
    // answers nothing of the box. Once the call is over, a box of the shell or
    // of the page in front is back as it was, with the keyboard, and Escape
    // leaves it with nothing done; a box of another page is left unanswered:
    // nowhere to be seen, its OK takes no click over the dial page, and its
    // page shows what it showed, with nothing done.
    function test_box_left_open_when_a_call_comes(data) {
        var b = openBox(data.box, data.on);
        var box = b.box;
        try {
            tryVerify(function () { return boxUp(box); }, 5000, "the box up");
            if (b.ready)
                tryVerify(b.ready, 5000, "the rows of the box");
            var acted = b.acted();
            fakes("POST", "/call/answered");
            var card = null;
            tryVerify(function () { card = incomingCard(); return card && card.visible && card.state === "incoming"; },
                      15000, "incoming-call card");
            settle(card.body.answerButton);
            expectReachable(card.body.answerButton, "Answer with the box left open");
            expectReachable(card.body.hangupButton, "Decline with the box left open");
            if (data.act === "click")
                mouseClick(card.body.answerButton);
            else
                keyClick(Qt.Key_Return);
            waitForSide("back");
            compare(b.acted(), acted, "what the box's OK does, done by the answer");
            compare(page().objectName, "dialPage");
            var dial = dialPage();
            settle(dial.inCallPad.hangupButton);
            expectReachable(dial.inCallPad.hangupButton, "hang-up of the call's side with the box left open");
            mouseClick(dial.inCallPad.hangupButton);
            waitForSide("");
            tryVerify(function () { return callerState().state === "done"; }, 15000, "the caller done");
            compare(callerState().status, 0, "the caller's scenario");

            if (data.after === "unanswered") {
                // The call's end has come to the shell with the card turned
                // back: whatever comes back is back by now.
                var ok = okPoint(box);
                verify(!box.visible, "the box of the " + b.page + " over the dial page after the call");
                mouseClick(shell, ok.x, ok.y);
                compare(b.acted(), acted, "what the box's OK does, done by a click where it stood");
                compare(page().objectName, "dialPage", "the click where the OK stood");
                dialPage().numPad.entry.clear();
                keyClick(Qt.Key_Return);
                compare(b.acted(), acted, "what the box's OK does, done by Return on the dial page");
                // (Return on an empty pad asks for a number.)
                if (page().messageDialog.state === "shown")
                    dismiss(page().messageDialog);
                goTo(b.page);
                verify(!box.visible, "the box still up on its page");
                verify(b.listed(), "what the box asked about, on its page");
                compare(b.acted(), acted, "what the box's OK does, done on its page");
                return;
            }

            tryVerify(function () { return boxUp(box); }, 5000, "the box back after the call");
            tryVerify(function () { return box.activeFocus; }, 3000, "the box back with the keyboard");
            compare(b.acted(), acted, "what the box's OK does, done during the call");
            keyClick(Qt.Key_Escape);
            waitGone(box);
            compare(b.acted(), acted, "what the box's OK does, done by Escape");
            // (An empty pad shows its hint.)
            var number = dialPage().numPad.dialNumber.replace("Enter Number", "");
            keyClick("3");
            compare(dialPage().numPad.dialNumber, number + "3", "the keyboard back on the pad");
        } finally {
            if (boxUp(box)) {
                if ("status" in box)
                    box.reject();
                else
                    box.hide();
                waitGone(box);
            }
            if (data.box === "delete call")
                Support.openDb().transaction(function (tx) {
                    tx.executeSql("DELETE FROM calllog WHERE number = ?", ["02055557777"]); });
            if (data.box === "call-back picker") {
                findNamed(shell.pageStack, "callbackPage").destination.text = "";
                Support.openDb().transaction(function (tx) {
                    tx.executeSql("DELETE FROM calllog WHERE number = ?", ["02055558888"]); });
            }
        }
    }

    readonly property string bookPath: "/chs/phonebook/query-cus-phonebook.jsp"
    readonly property string notLoaded: "The phone book could not be loaded. Use Sync Contacts to try again."
    readonly property string tooLarge: "The phone book on the server is larger than 16 MB and was not loaded."

    // A rule of the fake web hosts; null forgets them.
    function webRule(rule) {
        var xhr = new XMLHttpRequest();
        var done = false;
        xhr.onreadystatechange = function () { if (xhr.readyState === XMLHttpRequest.DONE) done = true; };
        xhr.open("POST", testHelper.environment("ZK_FAKEWEB_CONTROL") + (rule ? "/rule" : "/reset"));
        xhr.send(JSON.stringify(rule || {}));
        tryVerify(function () { return done; }, 10000, "the fake web host told");
    }

    // The digit typed or clicked on the pad, as the user does.
    function press(input, character) {
        if (input === "keys") {
            keyClick(character === "\n" ? Qt.Key_Return : character);
            return;
        }
        var pad = dialPage().numPad;
        mouseClick(character === "\n" ? pad.callButton : pad.keyFor(character));
    }

    function test_words_while_typing_on_the_pad_data() {
        return [
            { tag: "no sound device at the first key, typed", word: "sound", input: "keys" },
            { tag: "no sound device at the first key, clicked", word: "sound", input: "clicks" },
            { tag: "phone book given up while dialling, typed", word: "book", input: "keys" },
            { tag: "phone book given up while dialling, clicked", word: "book", input: "clicks" },
            { tag: "the first log-in's held word as the dial page comes, typed", word: "held", input: "keys" },
            { tag: "the first log-in's held word as the dial page comes, clicked", word: "held", input: "clicks" }
        ];
    }

    // A word the program says on its own, coming while the user dials:
    // after the first digit (the first key tone finds no sound device, a
    // phone book given up), or with the dial page itself (the first log-in's
    // book refused while the log-in page was up). Every digit and the Return
    // or click that dials reach the pad: the whole number is dialled, and
    // the word is told once.
    function test_words_while_typing_on_the_pad(data) {
        var invites = sipRequests("INVITE").length;
        var word = data.word === "sound" ? noSound : data.word === "book" ? notLoaded : tooLarge;
        var told = toldCount(word);
        var number = "123";
        try {
            if (data.word === "held") {
                Dialer.hangupAll();
                shell.logout();
                waitForLoginPage();
                webRule({ role: "service", path: bookPath,
                          body: '{"records":[{"name":"Big","e164":"1","nodeid":1,"memo":"', pad: 16 * 1024 * 1024,
                          tail: '"}]}' });
                // The book is downloaded at the first log-in of an account
                // new on this computer.
                Support.openDb().transaction(function (tx) {
                    tx.executeSql("DELETE FROM accounts WHERE username = ?", [user]); });
                var refused = testHelper.countLines("Support: answer too large, dropped: " + bookPath);
                submitLogin();
                tryVerify(function () {
                    return testHelper.countLines("Support: answer too large, dropped: " + bookPath) > refused;
                }, 30000, "the book refused");
                // The user dials as soon as the dial page is there.
                tryVerify(function () { return page() && page().objectName === "dialPage" && !shell.pageStack.busy; },
                          20000, "logged in");
                if (data.input === "clicks")
                    settle(dialPage().numPad.keyFor("1"));
                for (var i = 0; i < number.length; ++i)
                    press(data.input, number.charAt(i));
            } else {
                settle(dialPage().numPad.keyFor("1"));
                if (data.word === "book")
                    webRule({ role: "service", path: bookPath, status: 500, body: "error" });
                press(data.input, number.charAt(0));
                if (data.word === "sound") {
                    noSoundDevice();
                } else {
                    var ended = testHelper.countLines("Support: handled " + bookPath + " ");
                    shell.downloadPhoneBook(user, password);
                    tryVerify(function () { return testHelper.countLines("Support: handled " + bookPath + " ") > ended; },
                              20000, "the book given up");
                }
                press(data.input, number.charAt(1));
                press(data.input, number.charAt(2));
            }
            press(data.input, "\n");
            tryVerify(function () { return sipRequests("INVITE").length > invites; }, 10000,
                      "an INVITE: the word took the digits or the Return meant for the pad, which shows "
                      + dialPage().numPad.dialNumber);
            var invite = JSON.stringify(sipRequests("INVITE")[invites]);
            var dialled = invite.split("sip:")[1].split("@")[0];
            compare(dialled, number, "the number dialled");
            compare(page().messageDialog.state, "hidden", "a box over the pad");
            waitForSide("back");
            mouseClick(dialPage().inCallPad.hangupButton);
            waitForSide("");
            wordGone();
            compare(toldCount(word) - told, 1, "times the word was told");
        } finally {
            webRule(null);
        }
    }

    function test_word_told_while_the_window_is_away_data() {
        return [
            { tag: "window hidden, as in the tray", away: Window.Hidden },
            { tag: "window minimised", away: Window.Minimized },
        ];
    }

    // A word told while the window the shell is drawn in is out of sight
    // waits for the user: its time counts only while the window can be
    // seen, so it is up when the window shows again and goes once seen for
    // its time, told once.
    function test_word_told_while_the_window_is_away(data) {
        var win = test.Window.window;
        var told = toldCount();
        try {
            if (data.away === Window.Hidden)
                win.hide();
            else
                win.showMinimized();
            tryCompare(shell.Window, "visibility", data.away, 5000, "the window out of sight");
            noSoundDevice();
            compare(shell.noticeText, noSound, "the word told");
            // Several times the word's time, out of sight.
            wait(4 * shell.noticeMs);
            compare(shell.noticeText, noSound, "the word after " + 4 * shell.noticeMs + " ms out of sight");
        } finally {
            win.showNormal();
            win.requestActivate();
            tryVerify(function () { return win.active; }, 5000, "the window shown again and active");
        }
        wordShown("once the window shows again");
        wordGone();
        compare(toldCount() - told, 1, "times told");
    }
}
