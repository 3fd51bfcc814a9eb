import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H
import "../qmlrunner/geometry.js" as Geo

// Runs with the fake web service of the runner (testHelper).
TestCase {
    id: tc
    name: "Sms"
    when: windowShown
    width: 600
    height: 570
    // Shown, for the cases that click and look as a user does.
    visible: true

    TestShell { id: window; stack: pageStack }
    TestStyle { id: style }
    Item { id: pageStack; property Item currentPage: null }

    property var page: null

    function smsPath() { return "/wap/interface/SmsInterface.jsp"; }

    function init() {
        window.width = 600;
        testHelper.control("POST", "/reset", "{}");
        window.currentUser = "13800138000";
        window.sessionPassword = "secret";
        Support.createSipcontactsTable();
        Support.createAccountTable();
        H.clear("contacts");
        H.clear("accounts");
        Support.addAccount("13800138000", "", false, false, false, "");
        var account = Support.getAccountIdByName("13800138000");
        Support.addContactLocal(1, account, "export2_96", "Friends", "Ann", 1, "1001", "", 11);
        Support.addContactLocal(1, account, "export3_96", "Friends", "Bob", 1, "1002", "", 12);
        Support.insertCallback(3, "x");
        H.clear("callback");
        Support.insertMessage("a", "b", "", "c", 1, 1, 1, 1, false, "");
        H.clear("message");
        var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/ZkSmsPage.qml"));
        verify(c.status === Component.Ready, c.errorString());
        page = c.createObject(window, { width: 600, height: 570 });
        verify(page !== null);
    }

    function cleanup() {
        page.destroy();
        page = null;
    }

    function sent() {
        return JSON.parse(testHelper.control("GET", "/sms", ""));
    }

    function smsRequests() {
        return JSON.parse(testHelper.control("GET", "/requests", "")).filter(function (r) {
            return r.path === smsPath();
        });
    }

    function storedCount() {
        return H.sql("SELECT count(*) AS n FROM message")[0].n;
    }

    // Rows written as another program wrote them, one a statement in table
    // order; each `date` is an SQL literal.
    function addMessages(dates) {
        for (var i = 0; i < dates.length; ++i)
            H.sql("INSERT INTO message VALUES(NULL, ?, ?, 'Lee', ?, 1, 1, " + dates[i] + ", 1, 0, '')",
                  [window.currentUser, String(1000 + i), "text " + i]);
    }

    function historyRow(r) {
        page.historyList.positionViewAtIndex(r, ListView.Contain);
        var row = null;
        tryVerify(function () { return (row = page.historyList.itemAtIndex(r)) !== null; }, 5000);
        return row;
    }

    // What history row `r` shows for its date: in the row and in its details.
    function shownDates(r) {
        var row = historyRow(r);
        return [H.findChild(row, "rowDate").text, H.findChild(row, "rowFullDate").text];
    }

    // Rows of a damaged table, whatever their place, leave the others their
    // dates: a row dated by a text, a blob or nothing shows no date and
    // comes after the dated rows; a message sent now goes to the top. The
    // stored rows stay as they are.
    function test_damaged_rows_leave_the_other_dates_data() {
        var t = 1700000000000;   // November 2023, in milliseconds
        return [
            { tag: "first row written dated by a text", dates: ["'yesterday'", t + 3e6, t + 2e6, t + 1e6] },
            { tag: "last row written dated by a text", dates: [t + 3e6, t + 2e6, t + 1e6, "'yesterday'"] },
            { tag: "text dates between", dates: [t + 3e6, "'yesterday'", t + 2e6, "'12:30'"] },
            { tag: "row without a date", dates: [t + 3e6, "NULL", t + 2e6, t + 1e6] },
            { tag: "a blob for a date", dates: [t + 1e6, "X'00'", t + 2e6] },
            { tag: "every kind, the first row damaged", dates: ["'x'", "NULL", t + 1e6, "X'00'", t + 2e6] }
        ];
    }

    function test_damaged_rows_leave_the_other_dates(data) {
        addMessages(data.dates);
        var dated = [], undated = [];
        for (var k = 0; k < data.dates.length; ++k)
            (typeof data.dates[k] === "number" ? dated : undated).push(k);
        dated.sort(function (a, b) { return data.dates[b] - data.dates[a]; });
        var order = dated.concat(undated.reverse());
        page.reloadModel();
        page.tabs.current = 1;
        // Each row shows its own date or none, wherever it stands: the
        // dated rows are looked at first.
        compare(page.smsHistoryModel.count, order.length);
        var rows = H.column(page.smsHistoryModel, "receiver").map(function (n, r) {
            return { index: r, date: data.dates[Number(n) - 1000] };
        });
        rows.sort(function (a, b) {
            var da = typeof a.date === "number", db = typeof b.date === "number";
            return da === db ? a.index - b.index : (da ? -1 : 1);
        });
        for (var n = 0; n < rows.length; ++n) {
            var d = new Date(rows[n].date);
            compare(shownDates(rows[n].index),
                    typeof rows[n].date === "number" ? [d.getDateFormat(), d.getFormat()] : ["", ""],
                    "row " + rows[n].index + " (" + rows[n].date + ")");
        }

        // A message sent now is the newest: it goes to the top, once.
        page.tabs.current = 0;
        page.receivers.current = "1001";
        page.contentText.text = "sent now";
        page.send();
        tryCompare(page.smsHistoryModel, "count", order.length + 1, 20000);
        compare(page.smsHistoryModel.get(0).content, "sent now");
        var stored = new Date(H.sql("SELECT date FROM message WHERE body = 'sent now'")[0].date);
        page.tabs.current = 1;
        compare(shownDates(0), [stored.getDateFormat(), stored.getFormat()]);
        // The dated rows first, newest first; then the others, the last
        // written first.
        compare(H.column(page.smsHistoryModel, "content"),
                ["sent now"].concat(order.map(function (k) { return "text " + k; })));
        // What was stored stays.
        compare(H.sql("SELECT count(*) AS n FROM message WHERE typeof(date) NOT IN ('integer', 'real')")[0].n,
                undated.length);
    }

    // How a text ends, in words a log can print.
    function ending(t) {
        var last = t.charAt(t.length - 1);
        return "ends in " + (last === "\u2026" ? "the ellipsis" : "'" + last + "'")
                + (t.length > 1 ? " after '" + t.charAt(t.length - 2) + "'" : "");
    }

    // A table's texts are cut when read: a damaged or foreign table may hold
    // texts of any length, whose rows would take hundreds of megabytes to
    // lay out. A cut text ends in "…", wherever it is shown, so the user
    // sees that it goes on. A long message of the user's own stays whole.
    function test_texts_read_from_the_table_are_cut() {
        var huge = "8".repeat(1 << 20);
        H.sql("INSERT INTO message VALUES(NULL, ?, ?, ?, ?, 1, 1, 5000000, 1, 0, '')",
              [window.currentUser, "1" + huge, "L" + huge, "B" + huge]);
        var receivers = [], words = [];
        for (var i = 0; i < 80; ++i)
            receivers.push(String(13900000000 + i));
        for (var w = 0; w < 400; ++w)
            words.push("word" + w);
        var own = { receiver: receivers.join(","), content: words.join(" ") };
        Support.insertMessage(window.currentUser, own.receiver, "Lee", own.content, 1, 1, 6000000, 1, false, "");
        page.reloadModel();
        page.tabs.current = 1;
        compare(page.smsHistoryModel.count, 2);
        var limits = [Support.messageLimit, Support.messageLimit];
        var cutRow = page.smsHistoryModel.get(1);
        compare([cutRow.receiver.length, cutRow.content.length], limits);
        compare([cutRow.receiver.substring(0, 3), cutRow.content.substring(0, 3)], ["188", "B88"]);
        var cutShown = [cutRow.receiver, cutRow.content, H.findChild(historyRow(1), "rowReceivers").text,
                        H.findChild(historyRow(1), "rowFullReceivers").text,
                        H.findChild(historyRow(1), "rowFullContent").text];
        compare(cutShown.map(ending), [0, 0, 0, 0, 0].map(function () { return ending("8\u2026"); }),
                "the cut texts as listed, in the row and in its details");
        compare([page.smsHistoryModel.get(0).receiver, page.smsHistoryModel.get(0).content],
                [own.receiver, own.content]);
        // Reused, each takes the texts its row shows.
        page.editMessage(1);
        compare([page.receivers.current, page.contentText.text], [cutRow.receiver, cutRow.content]);
        page.editMessage(0);
        compare([page.receivers.current, page.contentText.text], [own.receiver, own.content]);
        // The newest row, as read after a send.
        H.sql("UPDATE message SET date = 7000000 WHERE body = ?", ["B" + huge]);
        var last = Support.getLastMessage();
        compare(last.rows.length, 1);
        compare([last.rows.item(0).receiver, last.rows.item(0).body], [cutRow.receiver, cutRow.content]);
        // The stored row keeps its texts.
        compare(H.sql("SELECT length(body) AS n FROM message WHERE date = 7000000")[0].n, huge.length + 1);
    }

    // Waits until nothing under `item` moves or fades any more.
    function settle(item, what) {
        var last = "", still = 0;
        tryVerify(function () {
            var now = Geo.layoutKey(item);
            still = now === last ? still + 1 : 0;
            last = now;
            return still >= 4;
        }, 10000, what + " still moving");
    }

    // The texts shown under `item`, each with the part of its letters that
    // its clipping ancestors let through, in window coordinates.
    function shownTexts(item) {
        var out = [];
        function visit(it) {
            if (!it.visible || it.opacity <= 0)
                return;
            if ("font" in it && "contentWidth" in it && typeof it.text === "string" && it.text.trim() !== "") {
                var root = Geo.rootOf(it);
                var r = Geo.paintedRect(it, root);
                for (var p = it.parent; p; p = p.parent)
                    if (p.clip)
                        r = Geo.intersect(r, Geo.rectIn(p, root));
                if (r.width > 0.5 && r.height > 0.5)
                    out.push({ item: it, rect: r });
            }
            for (var i = 0; i < it.children.length; ++i)
                visit(it.children[i]);
        }
        visit(item);
        return out;
    }

    // The nearest ancestor that clips `item` under `row`: the box it is
    // scrolled in, or the row itself.
    function viewOf(item, row) {
        for (var p = item.parent; p && p !== row; p = p.parent)
            if (p.clip)
                return p;
        return row;
    }

    // An opened sent message holds what it shows: nothing of it is drawn
    // past its row onto the rows below, neither while it opens or closes
    // nor once open, its texts lie apart, and its whole receivers and text
    // can be scrolled into view inside it with the wheel.
    function test_opened_row_keeps_its_details_inside_data() {
        var forty = [], words = [];
        for (var i = 0; i < 40; ++i)
            forty.push(String(13900000000 + i));
        for (var w = 0; w < 60; ++w)
            words.push("word" + w);
        var huge = "8".repeat(1 << 20);
        var eights = "8".repeat(Support.messageLimit);
        var smile = "\uD83D\uDE00";
        return [
            { tag: "one receiver", receiver: "1001", content: "See you at eight" },
            { tag: "40 receivers", receiver: forty.join(","), content: words.join(" ") },
            // A damaged row: its texts are read cut, as the list shows them,
            // and end in the mark of the cut.
            { tag: "1 MB receiver and text", receiver: "1" + huge, content: "B" + huge,
              shown: { receiver: "1" + huge.substring(0, Support.messageLimit - 2) + "\u2026",
                       content: "B" + huge.substring(0, Support.messageLimit - 2) + "\u2026" } },
            // A character outside the basic plane where the mark goes: it
            // goes whole, or stays whole before the mark.
            { tag: "long text cut between the halves of a character", receiver: "1001",
              content: eights.substring(0, Support.messageLimit - 2) + smile + "tail",
              shown: { receiver: "1001", content: eights.substring(0, Support.messageLimit - 2) + "\u2026" } },
            { tag: "long text cut after a character", receiver: "1001",
              content: eights.substring(0, Support.messageLimit - 3) + smile + "tail",
              shown: { receiver: "1001",
                       content: eights.substring(0, Support.messageLimit - 3) + smile + "\u2026" } }
        ];
    }

    function test_opened_row_keeps_its_details_inside(data) {
        // At the program's width, shown, as the stack shows the current page.
        window.width = 260;
        page.visible = true;
        addMessages([1000000, 2000000, 3000000, 4000000]);
        H.sql("INSERT INTO message VALUES(NULL, ?, ?, 'Lee', ?, 1, 1, 9000000, 1, 0, '')",
              [window.currentUser, data.receiver, data.content]);
        var shown = data.shown || { receiver: data.receiver, content: data.content };
        page.reloadModel();
        page.tabs.current = 1;
        settle(page, "the history tab");
        var row = historyRow(0);
        compare(row.height, 50);
        var watch = watchGrowth(row);
        try {
            // A busy machine may draw the whole opening in one step; the
            // row is then closed and opened again, a bounded number of times.
            for (var attempt = 0; attempt < 6; ++attempt) {
                mouseClick(row, 30, 25);
                tryCompare(row, "height", 250, 5000);
                if (watch.looked > 0)
                    break;
                mouseClick(row, 30, 25);
                tryCompare(row, "height", 50, 5000);
            }
            verify(watch.looked > 0, "the row looked at while it grew with its details shown");
            compare(watch.problems, [], "the row while it opens");
        } finally {
            row.heightChanged.disconnect(watch.look);
        }
        settle(row, "the opened row");

        var root = Geo.rootOf(row);
        var box = Geo.rectIn(row, root);
        var texts = shownTexts(row);
        var problems = [];
        texts.forEach(function (t) {
            var name = "'" + t.item.text.substring(0, 20) + "'";
            if (!Geo.contains(box, t.rect))
                problems.push(name + " drawn at " + Geo.describe(t.rect) + " past its row " + Geo.describe(box));
        });
        for (var a = 0; a < texts.length; ++a) {
            for (var b = a + 1; b < texts.length; ++b) {
                var o = Geo.intersect(texts[a].rect, texts[b].rect);
                if (o.width > 2 && o.height > 2)
                    problems.push("'" + texts[a].item.text.substring(0, 20) + "' over '"
                                  + texts[b].item.text.substring(0, 20) + "' at " + Geo.describe(o));
            }
        }
        compare(problems, [], "the opened row");

        // Each of the two long texts whole, in a box of its own inside the
        // row, where the wheel brings its last line into view.
        [["receivers", shown.receiver], ["text", shown.content]].forEach(function (c) {
            var found = texts.filter(function (t) { return t.item.text === c[1]; });
            compare(found.length, 1, "the whole " + c[0] + " shown once");
            var text = found[0].item;
            var view = viewOf(text, row);
            var v = Geo.rectIn(view, root);
            if (view === row) {
                // Without a box of its own it must fit in the row.
                var whole = Geo.paintedRect(text, root);
                verify(Geo.contains(box, whole), "the " + c[0] + " at " + Geo.describe(whole)
                       + " cut by the row " + Geo.describe(box));
                return;
            }
            verify(Geo.contains(box, v), "the " + c[0] + " box " + Geo.describe(v) + " reaches past the row "
                   + Geo.describe(box));
            for (var k = 0; k < 100; ++k) {
                var p = Geo.paintedRect(text, root);
                if (p.y + p.height <= v.y + v.height + 0.5)
                    break;
                mouseWheel(view, view.width / 2, view.height / 2, 0, -120);
                // The wheel starts a flick that moves the text a while.
                tryVerify(function () { return !view.moving; }, 5000, "the " + c[0] + " still scrolling");
            }
            var end = Geo.paintedRect(text, root);
            verify(end.y + end.height <= v.y + v.height + 0.5 && end.y + end.height > v.y,
                   "the end of the " + c[0] + " at " + Geo.describe(end) + " out of its box " + Geo.describe(v));
        });

        // The rows below begin where the opened one ends; another click closes it.
        var next = historyRow(1);
        verify(Geo.rectIn(next, root).y >= box.y + box.height, "the next row under the opened one");
        watch = watchGrowth(row);
        try {
            mouseClick(row, 30, 25);
            tryCompare(row, "height", 50, 5000);
            compare(watch.problems, [], "the row while it closes");
        } finally {
            row.heightChanged.disconnect(watch.look);
        }
    }

    // Looks at the row at each step of its height while it opens or
    // closes: nothing of it drawn past it, onto the rows below, while its
    // details fade in or out. Counts the steps looked at with the details
    // partly shown in a row not yet grown to them.
    function watchGrowth(row) {
        var w = { problems: [], looked: 0 };
        w.look = function () {
            if (row.height <= 50 || row.height >= row.openHeight)
                return;
            var date = H.findChild(row, "rowFullDate");
            if (Geo.effectivelyShown(date))
                ++w.looked;
            var box = Geo.rectIn(row, Geo.rootOf(row));
            var past = shownTexts(row).filter(function (t) { return !Geo.contains(box, t.rect); });
            if (past.length > 0 && w.problems.length < 5)
                w.problems.push("'" + past[0].item.text.substring(0, 20) + "' drawn at " + Geo.describe(past[0].rect)
                                + " past its row " + Geo.describe(box) + ", " + past.length + " texts in all");
        };
        row.heightChanged.connect(w.look);
        return w;
    }

    function test_missing_fields_send_nothing_data() {
        return [
            { tag: "no receiver", to: "", body: "hello", text: "Please select contact first" },
            { tag: "no content", to: "1001", body: "", text: "Please fill content first" }
        ];
    }

    function test_missing_fields_send_nothing(data) {
        page.receivers.current = data.to;
        page.contentText.text = data.body;
        page.send();
        compare(page.infoBar.text, data.text);
        tryVerify(function () { return page.infoBar.height > 0; }, 5000);
        // The warning goes by itself.
        tryCompare(page.infoBar, "height", 0, 10000);
        wait(200);
        compare(smsRequests().length, 0);
        compare(storedCount(), 0);
    }

    function test_checked_contacts_are_sent_and_stored_once() {
        page.openPicker();
        compare(H.column(page.contactModel, "name"), ["Ann", "Bob"]);
        page.toggleReceiver(0);
        page.toggleReceiver(1);
        compare(page.receivers.current, "1001,1002");
        page.contentText.text = "See you at eight";
        page.signature.current = "Lee";
        page.send();

        tryCompare(page.smsHistoryModel, "count", 1, 20000);
        compare(page.smsHistoryModel.get(0).receiver, "1001,1002");
        compare(page.smsHistoryModel.get(0).content, "See you at eight");
        var rows = H.sql("SELECT sender, receiver, body FROM message");
        compare(rows.length, 1);
        compare([rows[0].sender, rows[0].receiver, rows[0].body], ["13800138000", "1001,1002", "See you at eight"]);
        compare(page.infoBar.text, "Sent");

        var out = sent();
        compare(out.length, 1);
        compare([out[0].to, out[0].text, out[0].text_1, out[0].e164, out[0].password],
                ["1001,1002", "See you at eight", "Lee", "13800138000", "secret"]);
        // The new signature is offered from now on; the form is cleared.
        compare(H.column(page.signigtureModel, "content"), ["Lee"]);
        compare([page.receivers.current, page.contentText.text, page.signature.current], ["", "", ""]);
    }

    // The service's refusal is shown, and the message is kept in the sent
    // list all the same, where the user can send it again.
    function test_refused_message_is_stored_all_the_same() {
        testHelper.control("POST", "/rule", JSON.stringify({
            role: "related", path: smsPath(), body: "3,Not enough balance", times: 1 }));
        page.receivers.current = "1001";
        page.contentText.text = "hello";
        page.send();
        tryCompare(page.infoBar, "text", "Not enough balance", 20000);
        tryCompare(page.smsHistoryModel, "count", 1, 20000);
        compare(storedCount(), 1);
        compare([page.smsHistoryModel.get(0).receiver, page.smsHistoryModel.get(0).content], ["1001", "hello"]);
    }

    function test_resent_history_row_is_stored_again() {
        page.receivers.current = "1001";
        page.contentText.text = "again";
        page.send();
        tryCompare(page.smsHistoryModel, "count", 1, 20000);
        page.editMessage(0);
        compare([page.receivers.current, page.contentText.text], ["1001", "again"]);
        compare(page.tabs.current, 0);
        page.send();
        tryCompare(page.smsHistoryModel, "count", 2, 20000);
        compare(storedCount(), 2);
        // Deleting one asks first, then leaves the other.
        page.pendingDelete = page.smsHistoryModel.get(0).messageid;
        page.deleteConfirm.accepted();
        compare(page.smsHistoryModel.count, 1);
        compare(storedCount(), 1);
    }
}
