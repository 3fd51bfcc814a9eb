import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

TestCase {
    id: tc
    name: "CallHistory"
    when: windowShown
    width: 600
    height: 570
    visible: true

    TestShell { id: window; stack: pageStack }
    TestStyle { id: style }
    Item { id: pageStack; property Item currentPage: null }
    Item { id: narrow; width: 260; height: 570 }

    property var page: null
    property string pageUrl: Qt.resolvedUrl("../../qml/zk/vudededider/ZkCallHistoryPage.qml")

    function createPage(parentItem) {
        var c = Qt.createComponent(pageUrl);
        verify(c.status === Component.Ready, c.errorString());
        var p = c.createObject(parentItem || window, { width: 600, height: 570 });
        verify(p !== null);
        p.visible = true;
        return p;
    }

    // Rows with increasing dates, so newest-first order is the reverse of
    // insertion.
    function addCalls(rows) {
        var ids = [];
        for (var i = 0; i < rows.length; ++i)
            ids.push(Support.insertCalllog(rows[i][0], rows[i][1], rows[i][2], rows[i][3], 1000000 + i * 1000, rows[i][4]));
        return ids;
    }

    function counts() {
        return [page.allModel.count, page.dialedModel.count, page.receivedModel.count, page.missedModel.count];
    }

    function init() {
        window.currentUser = "13800138000";
        window.dialed = [];
        window.missedCallNum = 0;
        Support.insertCalllog("export1_96", "", "0", 1, 1, 0);
        H.clear("calllog");
    }

    function cleanup() {
        if (page)
            page.destroy();
        page = null;
    }

    function test_empty_log_gives_four_empty_tabs() {
        page = createPage();
        wait(200);
        compare(counts(), [0, 0, 0, 0]);
        var titles = ["allTab", "dialedTab", "receivedTab", "missedTab"].map(function (n) {
            return H.findChild(page, n).title;
        });
        compare(titles, ["All(0)", "Dialed(0)", "Received(0)", "Missed(0)"]);
    }

    function test_rows_split_by_direction_newest_first() {
        addCalls([["export1_96", "Ann", "1001", 1, 61],
                  ["export2_96", "", "1002", 2, 5],
                  ["export3_96", "Cid", "1003", 3, 0],
                  ["export4_96", "Dee", "1004", 1, 3600]]);
        // Another user's calls stay out of the lists.
        window.currentUser = "other";
        addCalls([["export5_96", "X", "9999", 1, 1]]);
        window.currentUser = "13800138000";
        page = createPage();
        tryCompare(page.allModel, "count", 4, 10000);
        tryCompare(page.dialedModel, "count", 2, 10000);
        tryCompare(page.receivedModel, "count", 1, 10000);
        tryCompare(page.missedModel, "count", 1, 10000);
        compare(H.column(page.allModel, "number"), ["1004", "1003", "1002", "1001"]);
        compare(H.column(page.dialedModel, "number"), ["1004", "1001"]);
        compare(page.missedModel.get(0).contact, "Cid");
        compare(page.allModel.get(0).duration, 3600);
        compare(page.allModel.get(0).avatar, "export4_96");
        compare(H.findChild(page, "allTab").title, "All(4)");

        // A second reload shows each row once.
        page.reloadModel();
        page.reloadModel();
        wait(300);
        tryCompare(page.allModel, "count", 4, 10000);
        tryCompare(page.dialedModel, "count", 2, 10000);
        compare(H.column(page.dialedModel, "number"), ["1004", "1001"]);
    }

    function test_new_rows_follow_at_the_top() {
        addCalls([["export1_96", "Ann", "1001", 2, 1]]);
        page = createPage();
        tryCompare(page.allModel, "count", 1, 10000);
        // A successful call-back request writes its row and raises the signal.
        Support.insertCalllog("export3_96", "From:555", "To:777", 1, 5000000, 0);
        window.callLogUpdated();
        tryCompare(page.allModel, "count", 2, 10000);
        tryCompare(page.dialedModel, "count", 1, 10000);
        compare(page.allModel.get(0).contact, "From:555");
        compare(page.dialedModel.get(0).number, "To:777");
        compare(page.receivedModel.count, 1);
    }

    function test_capped_rows_leave_the_lists() {
        var rows = [];
        for (var i = 0; i < 200; ++i)
            rows.push(["export1_96", "", String(5000 + i), (i % 3) + 1, 0]);
        addCalls(rows);
        page = createPage();
        tryCompare(page.allModel, "count", 200, 20000);
        Support.insertCalllog("export1_96", "", "newest", 3, 9000000, 0);
        window.callLogUpdated();
        tryCompare(page.allModel, "count", 200, 20000);
        tryVerify(function () { return page.allModel.get(0).number === "newest"; }, 10000);
        // The oldest ("5000", dialled) is gone from the lists and the table.
        verify(H.column(page.allModel, "number").indexOf("5000") < 0);
        verify(H.column(page.dialedModel, "number").indexOf("5000") < 0);
        compare(H.sql("SELECT count(*) AS n FROM calllog")[0].n, 200);
        // Each list is synchronised back on its own, the missed one after all.
        tryVerify(function () { return page.missedModel.get(0).number === "newest"; }, 10000);
    }

    // Several rows over the cap at once, also from updates that follow each
    // other before the lists have caught up: exactly the dropped rows leave,
    // every list ends as the table says.
    function test_cap_drops_several_rows_data() {
        return [
            { tag: "three rows, one update", rounds: 1 },
            { tag: "three rows each, two updates back to back", rounds: 2 }
        ];
    }

    function test_cap_drops_several_rows(data) {
        var rows = [];
        for (var i = 0; i < 200; ++i)
            rows.push(["export1_96", "", String(5000 + i), (i % 3) + 1, 0]);
        addCalls(rows);
        page = createPage();
        tryCompare(page.allModel, "count", 200, 20000);
        for (var r = 0; r < data.rounds; ++r) {
            for (var k = 0; k < 3; ++k)
                Support.insertCalllog("export1_96", "", "new" + r + k, (k % 3) + 1, 9000000 + r, 0);
            window.callLogUpdated();
        }
        compare(H.sql("SELECT count(*) AS n FROM calllog")[0].n, 200);
        var lists = [[page.allModel, null], [page.dialedModel, 1], [page.receivedModel, 2], [page.missedModel, 3]];
        for (var m = 0; m < lists.length; ++m) {
            var where = lists[m][1] === null ? "" : " WHERE direction = " + lists[m][1];
            var expected = H.sql("SELECT number FROM calllog" + where).map(function (row) { return row.number; }).sort();
            var model = lists[m][0];
            var shown = [];
            for (var t = 0; t < 200; ++t) {
                shown = H.column(model, "number").sort();
                if (JSON.stringify(shown) === JSON.stringify(expected))
                    break;
                wait(100);
            }
            var extra = shown.filter(function (n) { return expected.indexOf(n) < 0; });
            var missing = expected.filter(function (n) { return shown.indexOf(n) < 0; });
            compare([extra, missing, shown.length], [[], [], expected.length], "list " + m);
        }
        compare(page.allModel.get(0).number, "new" + (data.rounds - 1) + "2");
    }

    // Changes of each list's row count from now on, as the tab titles and
    // the list views see them.
    function countChanges() {
        var models = [page.allModel, page.dialedModel, page.receivedModel, page.missedModel];
        var seen = [0, 0, 0, 0];
        models.forEach(function (model, m) {
            model.countChanged.connect(function () { ++seen[m]; });
        });
        return seen;
    }

    // A long log reaches each list in one piece: every row change travels to
    // the page's lists as a walk over the whole list, so a change per row
    // costs the square of the log. Filling, refilling and the cap's
    // dropping of many rows each change a list's count at most twice
    // (emptied, then filled).
    function test_many_rows_reach_each_list_at_once_data() {
        return [
            { tag: "first fill", inherited: 300, step: "create" },
            { tag: "refill", inherited: 300, step: "reload" },
            { tag: "cap drops many rows", inherited: 300, step: "update" }
        ];
    }

    function test_many_rows_reach_each_list_at_once(data) {
        var rows = [];
        for (var i = 0; i < data.inherited; ++i)
            rows.push(["export1_96", i % 2 ? "Name " + i : "", String(10000 + i), (i % 3) + 1, i]);
        addCalls(rows);
        page = createPage();
        var seen = countChanges();
        var expected = [data.inherited, data.inherited / 3, data.inherited / 3, data.inherited / 3];
        if (data.step !== "create") {
            tryVerify(function () { return JSON.stringify(counts()) === JSON.stringify(expected); }, 20000);
            seen = countChanges();
        }
        if (data.step === "reload") {
            page.reloadModel();
        } else if (data.step === "update") {
            // Two rows of the same moment: both go to the top.
            Support.insertCalllog("export1_96", "", "late1", 3, 9000000, 0);
            Support.insertCalllog("export1_96", "", "late2", 3, 9000000, 0);
            window.callLogUpdated();
            expected = [200, 66, 66, 68];
        }
        // Every list has heard of the change and shows its outcome.
        var last = "";
        tryVerify(function () {
            last = JSON.stringify(counts());
            return last === JSON.stringify(expected) && seen.every(function (n) { return n > 0; });
        }, 20000, "lists " + last + ", expected " + JSON.stringify(expected));
        wait(300);
        compare(counts(), expected);
        verify(seen.every(function (n) { return n >= 1 && n <= 2; }), "count changes per list: " + seen);
        // The order stays newest first, the same in every list.
        var all = H.column(page.allModel, "number");
        if (data.step === "update") {
            compare(all.slice(0, 3), ["late2", "late1", String(10000 + data.inherited - 1)]);
            compare(H.column(page.missedModel, "number").slice(0, 2), ["late2", "late1"]);
            compare(H.sql("SELECT count(*) AS n FROM calllog")[0].n, 200);
        } else {
            compare(all[0], String(10000 + data.inherited - 1));
            compare(all[all.length - 1], "10000");
            compare(H.column(page.dialedModel, "number").slice(0, 2),
                    [String(10000 + data.inherited - 3), String(10000 + data.inherited - 6)]);
        }
        compare(H.findChild(page, "allTab").title, "All(" + expected[0] + ")");
    }

    // The inherited rows (numbers 10000 up, dated in that order, a third of
    // each direction) written in one statement, as another program left them.
    function inheritLog(n) {
        H.sql("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < ?) "
              + "INSERT INTO calllog(avatar, contact, number, direction, date, duration, username) "
              + "SELECT 'export1_96', '', CAST(10000 + i AS TEXT), i % 3 + 1, 1000000 + i * 1000, 0, ? FROM c",
              [n - 1, window.currentUser]);
    }

    // The cap's first call after a long inherited log: the lists hear of
    // the rows that leave in one step each, not one notification a row, and
    // of the rows that stay no more than filling would tell them.
    function test_cap_after_a_long_inherited_log_empties_each_list_in_one_step() {
        var inherited = 1000;
        inheritLog(inherited);
        page = createPage();
        var models = [page.allModel, page.dialedModel, page.receivedModel, page.missedModel];
        var full = [inherited, 334, 333, 333];
        tryVerify(function () { return JSON.stringify(counts()) === JSON.stringify(full); }, 20000);
        wait(100);
        var removed = [0, 0, 0, 0], inserted = [0, 0, 0, 0];
        models.forEach(function (model, m) {
            model.rowsRemoved.connect(function () { ++removed[m]; });
            model.rowsInserted.connect(function () { ++inserted[m]; });
        });
        // A call ends: its row is written and the shell tells the pages.
        Support.insertCalllog("export1_96", "", "newest", 3, 9000000, 0);
        window.callLogUpdated();
        compare(H.sql("SELECT count(*) AS n FROM calllog")[0].n, 200);
        // The table's 200 newest rows: the inherited 10801 to 10999 and the call.
        var expected = [200].concat([1, 2, 3].map(function (d) {
            return H.sql("SELECT count(*) AS n FROM calllog WHERE direction = ?", [d])[0].n;
        }));
        var last = "";
        tryVerify(function () {
            last = JSON.stringify(counts());
            return last === JSON.stringify(expected) && page.missedModel.get(0).number === "newest";
        }, 20000, "lists " + last + ", expected " + JSON.stringify(expected));
        wait(300);
        compare(counts(), expected);
        compare(H.column(page.allModel, "number").slice(0, 2), ["newest", "10999"]);
        compare(page.allModel.get(199).number, "10801");
        verify(removed.every(function (n) { return n <= 1; }), "removal notifications per list: " + removed);
        verify(inserted.every(function (n, m) { return n <= expected[m]; }),
               "insertion notifications per list: " + inserted + ", rows " + expected);
        compare(H.findChild(page, "allTab").title, "All(200)");
    }

    // Rows of a damaged log, whatever their place, leave the others their
    // dates: a row dated by a text or not at all shows no date and comes
    // after the dated rows; its neighbours show theirs. The stored rows
    // stay as they are.
    function test_damaged_rows_leave_the_other_dates_data() {
        var t = 1700000000000;   // November 2023, in milliseconds
        return [
            { tag: "first row written dated by a text", dates: ["'yesterday'", t + 3e6, t + 2e6, t + 1e6] },
            { tag: "last row written dated by a text", dates: [t + 3e6, t + 2e6, t + 1e6, "'yesterday'"] },
            { tag: "text dates between", dates: [t + 3e6, "'yesterday'", t + 2e6, "'12:30'"] },
            { tag: "row without a date", dates: [t + 3e6, "NULL", t + 2e6, t + 1e6] },
            { tag: "every kind, the first row damaged", dates: ["'x'", "NULL", t + 1e6, "X'00'", t + 2e6] }
        ];
    }

    function test_damaged_rows_leave_the_other_dates(data) {
        // Written as another program wrote them: one row a statement, in
        // table order, directions in turn.
        for (var i = 0; i < data.dates.length; ++i)
            H.sql("INSERT INTO calllog VALUES(NULL, 'export1_96', 'Name " + i + "', '" + (1000 + i) + "', "
                  + (i % 3 + 1) + ", " + data.dates[i] + ", 5, ?)", [window.currentUser]);
        var dated = [], undated = [];
        for (var k = 0; k < data.dates.length; ++k) {
            if (typeof data.dates[k] === "number")
                dated.push(k);
            else
                undated.push(k);
        }
        dated.sort(function (a, b) { return data.dates[b] - data.dates[a]; });
        undated.reverse();
        var order = dated.concat(undated);
        page = createPage();
        tryCompare(page.allModel, "count", data.dates.length, 10000);
        // Each row shows its own date or none, wherever it stands: the dated
        // rows first.
        var list = H.findChild(page, "allTab").view;
        var rowsByKind = H.column(page.allModel, "number").map(function (n, r) { return r; });
        rowsByKind.sort(function (a, b) {
            var da = typeof data.dates[Number(page.allModel.get(a).number) - 1000] === "number";
            var db = typeof data.dates[Number(page.allModel.get(b).number) - 1000] === "number";
            return da === db ? a - b : (da ? -1 : 1);
        });
        for (var n = 0; n < rowsByKind.length; ++n) {
            var r = rowsByKind[n];
            var date = data.dates[Number(page.allModel.get(r).number) - 1000];
            var shown = typeof date === "number" ? new Date(date).getFormat() : "";
            var cell = null;
            tryVerify(function () {
                var row = list.itemAtIndex(r);
                cell = row ? H.findChild(row, "dateText") : null;
                return cell !== null;
            }, 5000);
            compare(cell.text, shown, "row " + r + " (" + date + ")");
            if (typeof date === "number")
                compare(page.allModel.get(r).calldate, date);
        }
        compare(H.column(page.allModel, "number"), order.map(function (k) { return String(1000 + k); }));
        // The direction lists, each with its own first row.
        var lists = [page.dialedModel, page.receivedModel, page.missedModel];
        for (var m = 0; m < 3; ++m) {
            var mine = order.filter(function (k) { return k % 3 === m; });
            tryCompare(lists[m], "count", mine.length, 10000);
            compare(H.column(lists[m], "calldate").map(function (d) { return isNaN(d) ? "none" : d; }),
                    mine.map(function (k) { return typeof data.dates[k] === "number" ? data.dates[k] : "none"; }),
                    "direction " + (m + 1));
        }
        // A call now: the newest dated row goes to the top of the lists.
        Support.insertCalllog("export2_96", "", "newest", 1, 1700009000000, 0);
        window.callLogUpdated();
        tryCompare(page.allModel, "count", data.dates.length + 1, 10000);
        compare(page.allModel.get(0).number, "newest");
        compare(page.allModel.get(0).calldate, 1700009000000);
        compare(H.column(page.allModel, "number").filter(function (n) { return n === "newest"; }).length, 1);
        // The missed-calls dialog reads the same rows in table order.
        var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/MissedCallDialog.qml"));
        var d = c.createObject(window, { width: 400, height: 300 });
        d.missedCallCount = data.dates.length + 1;
        d.show();
        compare(H.column(d.model, "calldate").map(function (v) { return isNaN(v) ? "none" : v; }),
                data.dates.concat([1700009000000]).map(function (v) { return typeof v === "number" ? v : "none"; }));
        d.destroy();
        // What was stored stays.
        compare(H.sql("SELECT count(*) AS n FROM calllog WHERE typeof(date) NOT IN ('integer', 'real')")[0].n,
                undated.length);
    }

    // How a text ends, in words a log can print.
    function ending(t) {
        var last = t.charAt(t.length - 1);
        return "ends in " + (last === "\u2026" ? "the ellipsis" : "'" + last + "'")
                + (t.length > 1 ? " after '" + t.charAt(t.length - 2) + "'" : "");
    }

    // A log's texts are cut as a downloaded contact's are, wherever they
    // are read: the lists, the missed-calls dialog, the dial pad's search;
    // shown, a cut text ends in "…".
    function test_texts_read_from_the_log_are_cut() {
        var huge = "8".repeat(1 << 20);
        H.sql("INSERT INTO calllog VALUES(NULL, ?, ?, ?, 1, 5000000, 7, ?)",
              ["export1_96", "N" + huge, "1" + huge, window.currentUser]);
        addCalls([["export2_96", "Ann", "1001", 1, 1]]);
        page = createPage();
        tryCompare(page.allModel, "count", 2, 10000);
        tryCompare(page.dialedModel, "count", 2, 10000);
        var rows = [page.allModel.get(0), page.dialedModel.get(0)];
        var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/MissedCallDialog.qml"));
        var d = c.createObject(window, { width: 400, height: 300 });
        d.missedCallCount = 2;
        d.show();
        rows.push(d.model.get(0));
        var search = Qt.createQmlObject("import QtQuick 2.15; ListModel {}", tc);
        Support.incrementalSearchHistory(search, "");
        var found = search.get(0);
        rows.push({ contact: found.name, number: found.e164 });
        // Each ends in "…", so the user sees that it goes on.
        for (var i = 0; i < rows.length; ++i) {
            compare([rows[i].contact.length, rows[i].number.length], [256, 256], "reading " + i);
            compare(rows[i].contact.substring(0, 3), "N88");
            compare([ending(rows[i].contact), ending(rows[i].number)],
                    [ending("8\u2026"), ending("8\u2026")], "the end of reading " + i);
        }
        compare(page.allModel.get(1).number, "1001");
        var list = H.findChild(page, "allTab").view;
        tryVerify(function () { return list.itemAtIndex(0) !== null; }, 5000);
        compare(H.findChild(list.itemAtIndex(0), "numberText").text, rows[0].number);
        d.destroy();
        search.destroy();
        // The stored row keeps its texts.
        compare(H.sql("SELECT length(contact) AS n FROM calllog WHERE direction = 1 ORDER BY id")[0].n,
                huge.length + 1);
    }

    function test_delete_asks_and_removes_everywhere() {
        var ids = addCalls([["export1_96", "Ann", "1001", 3, 1], ["export2_96", "Bob", "1002", 1, 1]]);
        page = createPage();
        tryCompare(page.allModel, "count", 2, 10000);
        var box = page.deleteConfirm;
        // Cancel keeps the row.
        page.askDelete(ids[0]);
        box.rejected();
        wait(100);
        compare(page.missedModel.count, 1);
        page.askDelete(ids[0]);
        box.accepted();
        tryCompare(page.allModel, "count", 1, 10000);
        tryCompare(page.missedModel, "count", 0, 10000);
        compare(page.allModel.get(0).number, "1002");
        compare(H.sql("SELECT id FROM calllog").map(function (r) { return r.id; }), [Number(ids[1])]);
    }

    function test_row_buttons_redial_and_delete() {
        var ids = addCalls([["export1_96", "", "1001", 3, 1]]);
        page = createPage();
        tryCompare(page.allModel, "count", 1, 10000);
        var list = H.findChild(page, "allTab").view;
        tryVerify(function () { return list.itemAtIndex(0) !== null; }, 5000);
        var row = list.itemAtIndex(0);
        compare(H.findChild(row, "contactText").text, "(Unknow)");
        var call = H.findChild(row, "callButton");
        call.activated();
        compare(window.dialed, [["1001", 1]]);
        var removed = [];
        row.itemRemoved.connect(function (index, id) { removed.push([index, id]); });
        H.findChild(row, "removeButton").activated();
        compare(removed, [[0, Number(ids[0])]]);
    }

    // Under the mouse a row shows its buttons; the number beside them stays
    // whole and clear of them, the name gives way. History rows at the
    // program's width, the missed-calls dialog's rows at its own.
    function test_numbers_stay_whole_beside_the_row_buttons_data() {
        var callback = ["export3_96", "From:13800138000", "To:008613912345678", 1, 0];
        var longName = ["export1_96", "Maximilian Alexander Hohenzollern", "008613912345678", 2, 61];
        return [
            { tag: "history, call-back request", row: callback, missed: false },
            { tag: "history, long name", row: longName, missed: false },
            { tag: "missed calls, call-back request", row: callback, missed: true },
            { tag: "missed calls, long name", row: longName, missed: true }
        ];
    }

    function test_numbers_stay_whole_beside_the_row_buttons(data) {
        addCalls([data.row]);
        var list, dialog = null;
        if (data.missed) {
            var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/MissedCallDialog.qml"));
            verify(c.status === Component.Ready, c.errorString());
            dialog = c.createObject(window, { width: 250, height: 105 });
            dialog.missedCallCount = 1;
            dialog.show();
            list = H.findChild(dialog, "missedList");
        } else {
            // The page as wide as the program's window.
            page = createPage(narrow);
            list = H.findChild(page, "allTab").view;
        }
        tryVerify(function () { return list.itemAtIndex(0) !== null && list.itemAtIndex(0).height === 55; }, 5000);
        var row = list.itemAtIndex(0);
        var buttons = H.findChild(row, "rowButtons");
        var name = H.findChild(row, "contactText");
        var number = H.findChild(row, "numberText");
        // The pointer comes to rest on the row, left of its texts.
        mouseMove(row, 2, row.height / 2);
        mouseMove(row, 3, row.height / 2);
        tryCompare(buttons, "opacity", 1, 5000);
        var buttonsAt = buttons.mapToItem(row, 0, 0).x;
        var numberAt = number.mapToItem(row, 0, 0).x;
        var nameAt = name.mapToItem(row, 0, 0).x;
        // The buttons where they always stood.
        if (data.missed)
            compare(buttonsAt, numberAt + number.contentWidth + 20);
        else
            compare(buttonsAt, 5 + 18 + 150);
        compare(number.text, data.row[2]);
        verify(!number.truncated, "the number is cut");
        verify(numberAt + number.contentWidth <= buttonsAt,
               "the number ends at " + (numberAt + number.contentWidth) + ", the buttons begin at " + buttonsAt);
        verify(nameAt + Math.min(name.width, name.contentWidth) <= buttonsAt,
               "the name ends at " + (nameAt + name.contentWidth) + ", the buttons begin at " + buttonsAt);
        // Both still read as what they are: the number no less than three
        // quarters of its size, the name's start kept.
        verify(number.contentWidth >= 0.75 * number.implicitWidth,
               "number drawn " + number.contentWidth + " px wide of " + number.implicitWidth);
        verify(name.text.indexOf(data.row[1].substring(0, 5)) === 0);
        if (dialog)
            dialog.destroy();
    }

    function test_missed_dialog_lists_last_rows_and_clears_the_count() {
        addCalls([["export1_96", "A", "1", 3, 0], ["export1_96", "B", "2", 1, 0],
                  ["export1_96", "C", "3", 3, 0], ["export1_96", "D", "4", 3, 0]]);
        var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/MissedCallDialog.qml"));
        verify(c.status === Component.Ready, c.errorString());
        var d = c.createObject(window, { width: 400, height: 300 });
        window.missedCallNum = 3;
        d.missedCallCount = 3;
        d.show();
        compare(H.column(d.model, "number"), ["2", "3", "4"]);
        var list = H.findChild(d, "missedList");
        tryVerify(function () { return list.itemAtIndex(0) !== null; }, 5000);
        H.findChild(list.itemAtIndex(1), "callButton").activated();
        compare(window.dialed, [["3", 1]]);
        // The call also closes the dialog.
        tryVerify(function () { return !d.visible; }, 5000);
        d.show();
        d.ignoreAll();
        compare(window.missedCallNum, 0);
        compare(d.model.count, 0);
        d.destroy();
    }
}
