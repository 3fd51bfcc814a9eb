import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// A phone book on a slow line: the host paces its answer, a piece at a time,
// over several times the bound on a silent host. The request fails only when
// nothing comes for the bound; while bytes keep coming the book is read whole.
// The book's request alone gets a bound short enough for a line several
// times as long to end within a test; its log-in keeps the long one.
TestCase {
    id: test
    name: "pacedAnswers"

    FakeWindow { id: window }
    Item {
        id: pageStack
        property Item currentPage: Item {
            property int reloads: 0
            function reloadModel() { reloads++ }
        }
        function findPage(name) { return null }
    }

    property int account: -1
    readonly property string bookPath: "/chs/phonebook/query-cus-phonebook.jsp"
    readonly property int bound: 2000
    readonly property int piece: 4096
    readonly property int paceMs: 250
    readonly property string bookHead: '{"records":[{"name":"Slow Line","e164":"777","nodeid":1,"memo":"'
    readonly property string bookTail: '"}]}'

    function init() {
        H.resetWeb();
        Support.createAccountTable();
        Support.createSipcontactsTable();
        H.sql("DELETE FROM accounts");
        H.sql("DELETE FROM contacts");
        Support.addAccount(H.user, "", false, false, false, "sip.example");
        account = Support.getAccountIdByName(H.user);
        Support.addContactLocal(1, account, "m", "", "Kept", 1, "111", "", 55);
        window.currentUser = H.user;
        window.sessionPassword = testHelper.canary;
        window.sessionEpoch = 0;
        window.messages = [];
        pageStack.currentPage.reloads = 0;
    }

    // Pieces the host sends, one every paceMs, over `bounds` times the bound.
    function piecesOver(bounds) {
        return Math.ceil(bounds * bound / paceMs);
    }

    function contactNames() {
        return H.rows(H.sqlRows("SELECT name FROM contacts ORDER BY id")).map(function (r) { return r.name; });
    }

    function failedCount() {
        return testHelper.countLines("Support: request failed: " + bookPath + " timeout ");
    }

    function bookStream() {
        var all = H.streams(bookPath);
        return all.length ? all[all.length - 1] : null;
    }

    function test_book_on_a_slow_line_is_read_whole_data() {
        return [
            { tag: "with a length", no_length: false },
            { tag: "without a length", no_length: true },
            // The answer keeps coming while this thread is too busy to read
            // it: what came meanwhile is taken before silence is judged.
            { tag: "with a length, the window busy for longer than the bound meanwhile", no_length: false,
              busy: true }
        ];
    }

    function test_book_on_a_slow_line_is_read_whole(d) {
        var pad = piece * piecesOver(3.5);
        H.rule({ role: "service", path: bookPath, body: bookHead, pad: pad, tail: bookTail,
                 pace_ms: paceMs, piece: piece, no_length: d.no_length });
        var failed = failedCount();
        H.waitHandled(this, bookPath, function () {
            H.shortBoundAfterLogIn(test, bookPath, function () { Support.load(H.user, testHelper.canary); }, bound);
            if (!d.busy)
                return;
            var s = null;
            tryVerify(function () { s = bookStream(); return s !== null && s.sent > 0; }, 30000, "the book began");
            // Blocks this thread until the host has sent for 1.5 bounds more.
            var busy = JSON.parse(testHelper.controlBlocking("POST", "/stream", JSON.stringify(
                { path: bookPath, bound: s.sent + piece * piecesOver(1.5), quiet_ms: 2 * bound })));
            verify(!busy.ended, "the host went on sending while the window was busy: " + JSON.stringify(busy));
        });
        compare(failedCount(), failed, "the book failed as if its host had been silent");
        var s = bookStream();
        compare([s.sent, s.ended, s.stopped], [pad, true, false], "the host sent the whole book");
        tryCompare(pageStack.currentPage, "reloads", 1, 30000);
        compare(contactNames(), ["Slow Line"]);
        compare(H.rows(H.sqlRows("SELECT memo FROM contacts"))[0].memo, new Array(257).join("x"));
        compare(window.messages, []);
    }

    // A host that falls silent, however long it sent before, fails the
    // request within the bound and a little more; the old book stays, and
    // the user is told once that the book did not come.
    function test_silent_host_fails_within_the_bound_data() {
        return [
            { tag: "stops midway, after sending for longer than the bound",
              rule: { body: bookHead, pad: piece * piecesOver(6), tail: bookTail, pace_ms: paceMs, piece: piece,
                      stop_after: piece * piecesOver(1.5) },
              stalls: true },
            { tag: "status line, then nothing",
              rule: { body: "", pad: piece * 10, stop_after: 0 }, stalls: true },
            { tag: "never answers", rule: { noanswer: true } }
        ];
    }

    function test_silent_host_fails_within_the_bound(d) {
        var r = { role: "service", path: bookPath };
        for (var k in d.rule)
            r[k] = d.rule[k];
        H.rule(r);
        var failed = failedCount();
        H.shortBoundAfterLogIn(this, bookPath, function () { Support.load(H.user, testHelper.canary); }, bound);
        var s = null;
        if (d.stalls) {
            tryVerify(function () { s = bookStream(); return s !== null && (s.stopped || s.ended); }, 30000,
                      "the host stopped sending, or the request went first");
            verify(s.stopped, "the request was given up while the host still sent, after " + s.sent + " bytes");
        } else {
            tryVerify(function () { return H.requests(bookPath).length > 0; }, 30000, "the request arrived");
        }
        tryVerify(function () { return failedCount() > failed; }, bound + 10000,
                  "the request failed within the bound and a little more once the host fell silent");
        if (d.stalls)
            tryVerify(function () { return bookStream().ended; }, 10000, "the request closed its connection");
        compare(contactNames(), ["Kept"]);
        compare(pageStack.currentPage.reloads, 0);
        compare(window.messages, ["The phone book could not be loaded. Use Sync Contacts to try again."]);
    }
}
