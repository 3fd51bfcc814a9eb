import QtQuick 2.15
import QtTest 1.2
import "../../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import ".."
import "../helpers.js" as H

// The script library and the history page on a database file that cannot
// be written (readonly_database.py makes it): an account and a message
// from an older start, none of the other tables. What is stored is read,
// a table that could not be made reads as empty, writes are refused and
// reported; nothing throws.
TestCase {
    id: tc
    name: "ReadOnlyDatabase"
    when: windowShown
    width: 600
    height: 570

    TestShell { id: window; stack: pageStack }
    TestStyle { id: style }
    Item { id: pageStack; property Item currentPage: null }

    readonly property string user: "13800138000"

    // A list model holding one row from before, as a page's list would.
    function filledModel() {
        return Qt.createQmlObject('import QtQuick 2.15; ListModel { ListElement { content: "kept" } }', tc);
    }

    function contents(model) {
        var out = [];
        for (var i = 0; i < model.count; ++i)
            out.push(model.get(i).content !== undefined ? model.get(i).content : model.get(i).name);
        return out;
    }

    function test_readings_data() {
        return [
            { tag: "accounts, as stored", read: function () {
                var rs = Support.getAccounts();
                return rs.rows.length === 1 ? [rs.rows.item(0).username] : rs.rows.length;
            }, expected: [user] },
            { tag: "account id", read: function () { return Support.getAccountIdByName(user); }, expected: 1 },
            { tag: "setting without its table", read: function () { return Support.getConfigValue("network", -1); },
              expected: -1 },
            { tag: "call log", read: function () { return Support.getAllCallLogRs().rows.length; }, expected: 0 },
            { tag: "newest calls", read: function () { return Support.getLastCallLog().rows.length; }, expected: 0 },
            { tag: "last calls", read: function () { return Support.getLastNCallLog(3).rows.length; }, expected: 0 },
            { tag: "calls over the cap", read: function () { return Support.selectOldCallLogs(); }, expected: null },
            { tag: "calls over the cap, counted", read: function () { return Support.countOldCallLogs(); }, expected: 0 },
            { tag: "history search", read: function (m) { Support.incrementalSearchHistory(m, ""); return contents(m); },
              expected: [] },
            { tag: "contact groups", read: function () { return Support.getContactGroups(user); }, expected: null },
            { tag: "contact list", read: function (m) { Support.fillContactModel(m, user); return contents(m); },
              expected: [] },
            { tag: "contact by number", read: function () { return Support.getContactByNumber("1001"); },
              expected: null },
            { tag: "remembered numbers", read: function (m) { Support.fillCallbackModel(1, m); return contents(m); },
              expected: ["kept"] },
            { tag: "news feeds", read: function (m) { Support.fillNewsFeedModel(m); return contents(m); },
              expected: [] },
            { tag: "messages, as stored", read: function (m) {
                Support.fillSmsModel(m);
                return contents(m);
            }, expected: ["kept from before"] },
            { tag: "newest message", read: function () { return Support.getLastMessage().rows.item(0).body; },
              expected: "kept from before" },
            { tag: "messages over the cap", read: function () { return Support.selectOldMessages(); },
              expected: null }
        ];
    }

    function test_readings(data) {
        window.currentUser = user;
        var model = filledModel();
        var got;
        try {
            got = data.read(model);
        } catch (e) {
            fail("threw: " + e);
        }
        compare(got, data.expected);
        model.destroy();
    }

    // Writes are lost, as the user is told; they do not stop the caller.
    function test_writes_refused_and_reported() {
        window.currentUser = user;
        var before = mainWindow.recorder.callCount("reportStorageFailure");
        var writes = [
            function () { return Support.insertCalllog("export1_96", "", "1004", 3, 5000, 0); },
            function () { return Support.insertCallback(1, "555"); },
            function () { return Support.insertMessage(user, "1", "", "new", 1, 1, 6000, 1, false, ""); },
            function () { return Support.updateConfigValue("network", "2"); },
            function () { return Support.deleteAccount(1); }
        ];
        for (var i = 0; i < writes.length; ++i)
            compare(writes[i](), undefined, "write " + i);
        compare(mainWindow.recorder.callCount("reportStorageFailure") - before, writes.length);
        compare(Support.getAccountIdByName(user), 1, "the account is still there");
        compare(Support.getLastMessage().rows.item(0).body, "kept from before");
    }

    // The history page, made at log-in and following each new call, shows
    // an empty log.
    function test_history_page_shows_an_empty_log() {
        window.currentUser = user;
        var c = Qt.createComponent(Qt.resolvedUrl("../../../qml/zk/vudededider/ZkCallHistoryPage.qml"));
        verify(c.status === Component.Ready, c.errorString());
        var page = c.createObject(window, { width: 260, height: 570 });
        verify(page !== null);
        // What the page runs when made and on the shell's callLogUpdated().
        var threw = "";
        try {
            page.reloadModel();
            page.followNewRows();
        } catch (e) {
            threw = String(e);
        }
        wait(200);
        var titles = ["allTab", "dialedTab", "receivedTab", "missedTab"].map(function (n) {
            return H.findChild(page, n).title;
        });
        page.destroy();
        compare(threw, "");
        compare(titles, ["All(0)", "Dialed(0)", "Received(0)", "Missed(0)"]);
    }
}
