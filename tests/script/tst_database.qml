import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// The local database on a real SQLite file.
TestCase {
    name: "database"

    Item {
        id: window
        property string currentUser: "alice"
        property string sessionPassword: ""
        property int sessionEpoch: 0
    }
    ListModel { id: model }

    function init() {
        window.currentUser = "alice";
        Support.createAccountTable();
        Support.createSipcontactsTable();
        Support.insertMessage("x", "y", "", "", 1, 1, 0, 1, false, "");
        Support.insertCalllog("", "", "", 1, 0, 0);
        Support.insertCallback(1, "init");
        var tables = ["accounts", "contacts", "calllog", "callback", "message", "sipconfig"];
        for (var i = 0; i < tables.length; ++i)
            H.sql("DELETE FROM " + tables[i]);
        H.sql("DROP TRIGGER IF EXISTS boom");
        model.clear();
    }

    function test_settings_seeded_once() {
        H.sql("DROP TABLE IF EXISTS sipconfig");
        Support.iniConfigData(false);
        compare(Support.getConfigValue("network", "x"), "-1");
        compare(Support.getConfigValue("speaker_level", "x"), "1.0");
        compare(Support.getConfigValue("account_id", "x"), "");
        compare(Support.getConfigValue("capture_dev", "x"), "-1");
        Support.updateConfigValue("network", 2);
        Support.iniConfigData(false);
        compare(Support.getConfigValue("network", -1), "2");
        Support.iniConfigData(true);
        compare(Support.getConfigValue("network", -1), "-1");
        // Nine rows in their order.
        var n = 0;
        var keys = ["speaker_level", "mic_level", "account_id", "account_pwd", "account_autologin",
                    "capture_dev", "playback_dev", "background", "network"];
        for (var i = 0; i < keys.length; ++i)
            verify(Support.getConfigValue(keys[i], undefined) !== undefined, keys[i]);
    }

    function test_settings_missing_rows() {
        Support.iniConfigData(false);
        H.sql("DELETE FROM sipconfig WHERE configkey = 'network'");
        compare(Support.getConfigValue("network", -1), -1);
        Support.updateConfigValue("network", "1");
        compare(Support.getConfigValue("network", -1), -1, "an update makes no row");
    }

    function test_account_password_protected() {
        var pw = testHelper.canary;
        Support.addAccount("alice", pw, true, false, true, "sip.example");
        var files = testHelper.databaseFiles();
        verify(files.length > 0);
        var raw = testHelper.readFileLatin1(files[0]);
        verify(raw.indexOf("alice") >= 0, "the file is the database");
        verify(raw.indexOf("canary") < 0, "no part of the password is readable in the file");
        compare(testHelper.keyFileMode(), 384 /* 0600 */);

        var row = Support.getAccountRsByName("alice").rows.item(0);
        compare(row.acc_id, "<sip:alice@sip.example>");
        compare(row.proxy, "sip:sip.example");
        compare(row.savepwd, "true");
        compare(row.sip_encrypt, "false");
        compare(row.autologin, "true");
        compare(row.theme, "");
        var accounts = H.rows(Support.getAccounts());
        compare(accounts.length, 1);
        compare(accounts[0].data === pw, true, "the password comes back plain");
        compare(accounts[0].sipencrypt, "false");
    }

    // A saved password comes back whole, whatever characters it holds.
    function test_saved_password_round_trip_data() {
        return [
            { tag: "NUL inside", pw: "ab\u0000cd" },
            { tag: "NUL first", pw: "\u0000x" },
            { tag: "non-Latin", pw: "密码\u00e9" },
            { tag: "pair outside the basic plane", pw: "p\uD83D\uDE00w" }
        ];
    }

    function test_saved_password_round_trip(d) {
        Support.addAccount("dora", d.pw, true, false, false, "sip.example");
        var back = H.rows(Support.getAccounts())[0].data;
        compare(back.length, d.pw.length);
        verify(back === d.pw);
    }

    function test_account_without_saved_password() {
        Support.addAccount("bob", testHelper.canary, false, true, false, "sip.example");
        compare(Support.getAccountRsByName("bob").rows.item(0).data, "");
        compare(H.rows(Support.getAccounts())[0].data, "");
    }

    function test_plain_password_of_older_row_still_read_and_rewritten() {
        Support.addAccount("carol", "", false, false, false, "sip.example");
        H.sql("UPDATE accounts SET data = 'oldplain', savepwd = 'true' WHERE username = 'carol'");
        compare(H.rows(Support.getAccounts())[0].data, "oldplain");
        Support.updateAccount("carol", "oldplain", true, false, false, "sip2.example");
        var row = Support.getAccountRsByName("carol").rows.item(0);
        verify(row.data !== "oldplain" && row.data.length > 0);
        compare(row.reg_uri, "sip2.example");
        compare(H.rows(Support.getAccounts())[0].data, "oldplain");
    }

    function test_account_lookups_and_order() {
        compare(Support.accountExists("dave"), false);
        compare(Support.getAccountIdByName("dave"), -1);
        compare(Support.getAccountRsByName("dave"), null);
        compare(Support.getAccountTheme("dave"), "");
        Support.addAccount("dave", "", false, false, false, "d");
        Support.addAccount("erin", "", false, false, false, "d");
        H.sql("UPDATE accounts SET lastlogintime = 5 WHERE username = 'dave'");
        H.sql("UPDATE accounts SET lastlogintime = 9 WHERE username = 'erin'");
        compare(H.rows(Support.getAccounts()).map(function (r) { return r.username; }), ["erin", "dave"]);
        verify(Support.accountExists("dave"));
        verify(Support.getAccountIdByName("dave") > 0);
        Support.updateAccountTheme("dave", "27");
        compare(Support.getAccountTheme("dave"), "27");
    }

    function test_injection_shaped_values_stored_verbatim() {
        var evil = "x'); DROP TABLE accounts; --\"%_";
        Support.addAccount(evil, "", false, false, false, "d");
        verify(Support.accountExists(evil));
        compare(Support.getAccountRsByName(evil).rows.item(0).username, evil);
        var id = Support.getAccountIdByName(evil);
        Support.addContactLocal(1, id, "m", evil, evil, null, evil, "", -1);
        Support.updateConfigValue(evil, evil);
        Support.insertCallback(3, evil);
        Support.fillCallbackModel(3, model);
        compare(model.get(0).content, evil);
        window.currentUser = evil;
        Support.incrementalSearchContacts(model, evil);
        compare(model.count, 1);
        compare(model.get(0).name, evil);
        verify(Support.accountExists(evil), "accounts table intact");
    }

    function test_delete_account_removes_its_rows_only() {
        Support.addAccount("frank", "", false, false, false, "d");
        Support.addAccount("gina", "", false, false, false, "d");
        var frank = Support.getAccountIdByName("frank");
        var gina = Support.getAccountIdByName("gina");
        Support.addContactLocal(1, frank, "m", "", "F1", null, "1", "", -1);
        Support.addContactLocal(1, gina, "m", "", "G1", null, "2", "", -1);
        window.currentUser = "frank";
        Support.insertCalllog("a", "", "1", 1, 1000, 3);
        Support.insertMessage("frank", "9", "", "hi", 1, 1, 1000, 1, false, "");
        Support.insertCallback(1, "555");
        window.currentUser = "gina";
        Support.insertCalllog("a", "", "2", 1, 1000, 3);

        Support.deleteAccount(frank);
        compare(Support.accountExists("frank"), false);
        compare(Support.getContactByNumber("1"), null);
        verify(Support.getContactByNumber("2") !== null);
        compare(H.rows(Support.getLastNCallLog(10)).map(function (r) { return r.username; }), ["gina"]);
        window.currentUser = "frank";
        Support.fillSmsModel(model);
        compare(model.count, 1, "messages stay");
        Support.fillCallbackModel(1, model);
        compare(model.get(0).content, "555");
    }

    function test_failed_transaction_leaves_nothing() {
        Support.addAccount("hank", "", false, false, false, "d");
        var id = Support.getAccountIdByName("hank");
        Support.addContactLocal(1, id, "m", "", "H1", null, "7", "", -1);
        window.currentUser = "hank";
        Support.insertCalllog("a", "", "7", 1, 1000, 3);
        verify(H.sql("CREATE TRIGGER boom BEFORE DELETE ON accounts BEGIN SELECT RAISE(ABORT, 'boom'); END"));
        var failed = false;
        try {
            Support.deleteAccount(id);
        } catch (e) {
            failed = true;
        }
        verify(failed, "the error reaches the caller");
        verify(Support.getContactByNumber("7") !== null, "contacts of the account kept");
        compare(Support.getAllCallLogRs().rows.length, 1, "call log kept");

        // The same for any write that throws after its first statement.
        try {
            Support.write(["callback"], function (tx) {
                tx.executeSql("INSERT INTO callback VALUES(NULL, 1, 'half')");
                throw new Error("stop");
            });
        } catch (e2) {
        }
        Support.fillCallbackModel(1, model);
        compare(model.count, 0);
    }

    function test_call_log_cap() {
        window.currentUser = "ivy";
        for (var i = 0; i < 200; ++i)
            Support.insertCalllog("a", "", String(i), 1, 1000 + i, i);
        compare(Support.selectOldCallLogs(), null, "200 rows stay");
        compare(Support.countOldCallLogs(), 0);
        Support.insertCalllog("a", "", "200", 1, 2000, 1);
        var old = H.rows(Support.selectOldCallLogs());
        compare(old.length, 1);
        compare(Support.countOldCallLogs(), 1);
        compare(old[0].number, "0");
        Support.deleteOldCallLogs();
        var all = H.rows(Support.getAllCallLogRs());
        compare(all.length, 200);
        compare(all[0].number, "200", "newest first");
        compare(all[199].number, "1");
    }

    function test_message_cap_selects_current_users_rows() {
        for (var i = 0; i < 201; ++i)
            Support.insertMessage(i < 1 ? "jack" : "kim", "1", "", "m" + i, 1, 1, 1000 + i, 1, false, "");
        window.currentUser = "kim";
        compare(Support.selectOldMessages(), null, "the dropped row is another user's");
        window.currentUser = "jack";
        compare(H.rows(Support.selectOldMessages()).length, 1);
        Support.deleteOldMessages();
        Support.fillSmsModel(model);
        compare(model.count, 0);
        window.currentUser = "kim";
        Support.fillSmsModel(model);
        compare(model.count, 200);
        compare(model.get(0).content, "m200");
        var last = H.rows(Support.getLastMessage());
        compare(last.length, 1);
        compare(last[0].read, "false");
        window.currentUser = "jack";
        compare(Support.getLastMessage().rows.length, 0);
    }

    function test_call_log_queries() {
        window.currentUser = "lou";
        Support.insertCalllog("a", "Ann", "100%", 1, 3000, 5);
        Support.insertCalllog("a", "Bo_b", "1000", 1, 2000, 5);
        Support.insertCalllog("a", "", "1001", 3, 4000, 0);
        compare(Support.getLastNCallLog(0).rows.length, 0);
        compare(Support.getLastNCallLog(5).rows.length, 3);
        compare(H.rows(Support.getLastNCallLog(2)).map(function (r) { return r.number; }), ["1000", "1001"]);
        compare(H.rows(Support.getLastCallLog()).map(function (r) { return r.number; }), ["1001"]);
        window.currentUser = "max";
        Support.insertCalllog("a", "", "9", 1, 5000, 0);
        window.currentUser = "lou";
        compare(Support.getLastCallLog().rows.length, 0, "newest row is another user's");

        var cases = [["0%", ["100%"]], ["_", ["1000"]], ["", ["100%", "1000"]], ["10", ["100%", "1000"]],
                     ["zz", []]];
        for (var i = 0; i < cases.length; ++i) {
            Support.incrementalSearchHistory(model, cases[i][0]);
            compare(H.modelRows(model).map(function (r) { return r.e164; }), cases[i][1], cases[i][0]);
        }
        for (var k = 0; k < 12; ++k)
            Support.insertCalllog("a", "", "77" + k, 1, 6000 + k, 1);
        Support.incrementalSearchHistory(model, "77");
        compare(model.count, 10);
        compare(model.get(0).e164, "7711");
    }

    function test_remembered_numbers() {
        Support.fillCallbackModel(1, model);
        compare(model.count, 0);
        model.append({ content: "kept", icon: "" });
        Support.fillCallbackModel(1, model);
        compare(model.count, 1, "no entries leave the model as it was");
        Support.insertCallback(2, "123");
        Support.insertCallback(1, "123");
        Support.insertCallback(1, "456");
        Support.insertCallback(1, "456");
        Support.fillCallbackModel(1, model);
        compare(H.modelRows(model).map(function (r) { return r.content; }), ["456"]);
    }

    function test_news_feeds_seeded_once() {
        Support.initNewsFeed();
        Support.initNewsFeed();
        Support.fillNewsFeedModel(model);
        compare(model.count, 4);
        var counts = [];
        for (var i = 0; i < model.count; ++i)
            counts.push(model.get(i).attributes.count);
        compare(counts, [10, 18, 22, 12]);
        compare(model.get(0).itemTitle, "新闻中心");
        compare(model.get(3).attributes.get(11).subItemTitle, "家电资讯");
        var feed = model.get(0).attributes.get(0).feed;
        compare(feed.indexOf("127.0.0.9:8/"), 0, "feeds live on the news host");
    }

    // Rows written at a start with another news host follow the host of
    // this run, paths kept; nothing is added.
    function test_news_feeds_follow_a_changed_host() {
        Support.initNewsFeed();
        H.sql("UPDATE newsfeed SET feed = 'old.example:81' || substr(feed, instr(feed, '/'))");
        Support.initNewsFeed();
        Support.fillNewsFeedModel(model);
        var feeds = [];
        for (var i = 0; i < model.count; ++i)
            for (var j = 0; j < model.get(i).attributes.count; ++j)
                feeds.push(model.get(i).attributes.get(j).feed);
        compare(feeds.length, 62);
        compare(feeds[0], "127.0.0.9:8/rss/1/01.xml");
        compare(feeds[61], "127.0.0.9:8/rss/4/12.xml");
        compare(feeds.filter(function (f) { return f.indexOf("127.0.0.9:8/rss/") !== 0; }), []);
    }

    function test_formatting_helpers() {
        var durations = [[0, "00:00"], [59, "00:59"], [600, "10:00"], [3725, "62:05"], [61, "01:01"]];
        for (var i = 0; i < durations.length; ++i)
            compare(Support.friendlyDuration(durations[i][0]), durations[i][1]);
        var d = new Date(2021, 0, 2, 3, 4, 5);
        compare(d.getFormat(), "2021/01/02 | 03:04:05");
        compare(d.getDateFormat(), "2021/01/02");
        var starts = [["456123", "456", true], ["456123", "", false], ["456123", null, false],
                      ["", "4", false], ["45", "456", false], ["123", "456", false], ["456", "456", true]];
        for (var j = 0; j < starts.length; ++j)
            compare(starts[j][0].startWith(starts[j][1]), starts[j][2], JSON.stringify(starts[j]));
    }
}
