import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// Contacts and the phone-book synchronisation against the fake hosts.
TestCase {
    name: "contacts"

    FakeWindow { id: window }
    ListModel { id: model }
    Item {
        id: pageStack
        property Item currentPage: Item {
            property int reloads: 0
            function reloadModel() { reloads++ }
        }
        // Made at log-in, and not the current page while a new account's
        // book is being stored: it must show the book all the same.
        property Item contactsPage: Item {
            objectName: "contactsPage"
            property int reloads: 0
            function reloadModel() { reloads++ }
        }
        function findPage(name) { return name === "contactsPage" ? contactsPage : null }
    }

    property int account: -1
    readonly property string setPath: "/chs/phonebook/set-cus-phonebook.jsp"

    function init() {
        H.resetWeb();
        Support.createAccountTable();
        Support.createSipcontactsTable();
        H.sql("DELETE FROM accounts");
        H.sql("DELETE FROM contacts");
        Support.addAccount(H.user, "", false, false, false, "sip.example");
        account = Support.getAccountIdByName(H.user);
        window.currentUser = H.user;
        window.sessionPassword = testHelper.canary;
        window.sessionEpoch = 0;
        window.messages = [];
        pageStack.currentPage.reloads = 0;
        pageStack.contactsPage.reloads = 0;
    }

    function names(list) {
        return list.map(function (r) { return r.name; });
    }

    function test_searches_data() {
        return [
            { tag: "empty needle lists all", needle: "", expect: ["Ann", "50% Bob", "Carl_x", "Dee"] },
            { tag: "percent is literal", needle: "0%", expect: ["50% Bob"] },
            { tag: "underscore is literal", needle: "l_", expect: ["Carl_x"] },
            { tag: "number part", needle: "139", expect: ["Ann", "Dee"] },
            { tag: "no match empties", needle: "zzz", expect: [] }
        ];
    }

    function test_searches(d) {
        Support.addContactLocal(1, account, "export2_96", "", "Ann", null, "13900", "", 5);
        Support.addContactLocal(1, account, "export2_96", "", "50% Bob", null, "150", "", 6);
        Support.addContactLocal(1, account, "export2_96", "", "Carl_x", null, "170", "", 7);
        Support.addContactLocal(1, account, "export2_96", "", "Dee", null, "13911", "", 8);
        Support.addContactLocal(1, account + 100, "export2_96", "", "Other account", null, "13922", "", 9);
        model.append({ name: "stale" });
        Support.incrementalSearchContacts(model, d.needle);
        compare(names(H.modelRows(model)), d.expect);
        Support.incrementalSearchContactsEx(model, d.needle);
        compare(names(H.modelRows(model)), d.expect);
        for (var i = 0; i < model.count; ++i)
            compare(model.get(i).ischecked, false);
    }

    // Each group's header counts the rows listed under it: both are read at
    // once, for the account whose book is asked for.
    function test_group_counts_are_their_rows_data() {
        return [
            { tag: "the current user's book", user: "current" },
            { tag: "another account's book", user: "other" }
        ];
    }

    function test_group_counts_are_their_rows(d) {
        var otherUser = "13900000000";
        Support.addAccount(otherUser, "", false, false, false, "sip.example");
        var other = Support.getAccountIdByName(otherUser);
        Support.addContactLocal(1, account, "m", "Work", "W1", null, "100", "", 1);
        Support.addContactLocal(1, account, "m", "Work", "W2", null, "101", "", 2);
        Support.addContactLocal(1, account, "m", "", "E1", null, "102", "", 3);
        Support.addContactLocal(1, account, "m", null, "N1", null, "103", "", 4);
        Support.addContactLocal(1, other, "m", "Work", "OW1", null, "200", "", 5);
        Support.addContactLocal(1, other, "m", "Home", "OH1", null, "201", "", 6);
        Support.addContactLocal(1, other, "m", "Home", "OH2", null, "202", "", 7);
        Support.addContactLocal(1, other, "m", "Home", "OH3", null, "203", "", 8);
        var user = d.user === "current" ? H.user : otherUser;
        var id = d.user === "current" ? account : other;
        Support.fillContactModel(model, user);
        var listed = 0;
        for (var g = 0; g < model.count; ++g) {
            var group = model.get(g);
            compare(group.contactcount, group.attributes.count, group.itemTitle + "[" + group.contactcount + "]");
            for (var r = 0; r < group.attributes.count; ++r) {
                var row = H.rows(H.sqlRows("SELECT accountid FROM contacts WHERE id = "
                                           + group.attributes.get(r).dbId))[0];
                compare(row.accountid, id, group.attributes.get(r).dbName + " is another account's contact");
            }
            listed += group.attributes.count;
        }
        compare(listed, H.rows(H.sqlRows("SELECT count(*) AS n FROM contacts WHERE accountid = " + id))[0].n);
    }

    function companyBook(n) {
        // A company's book of n contacts straight into the table.
        H.sql("WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n < " + (n - 1) + ") "
              + "INSERT INTO contacts(accountid, addresstype, memo, department, name, deviceType, e164, shorte164, nodeid) "
              + "SELECT " + account + ", 2, 'export1_96', 'Department ' || (n % 20), 'Contact ' || n, 3, "
              + "'139' || (10000000 + n), '', 1000 + n FROM i");
    }

    // A needle that a whole company's book matches fills a page of results,
    // not the book; the next page follows on from the last row listed, and
    // a needle that few contacts match lists them all.
    function test_search_of_a_company_book_comes_in_pages_data() {
        return [
            { tag: "contact search", ex: false },
            { tag: "picker search", ex: true }
        ];
    }

    function test_search_of_a_company_book_comes_in_pages(d) {
        companyBook(50000);
        var search = d.ex ? Support.incrementalSearchContactsEx : Support.incrementalSearchContacts;
        var more = d.ex ? Support.moreSearchContactsEx : Support.moreSearchContacts;
        search(model, "1");
        var page = model.count;
        verify(page > 0 && page <= 100, "rows for a needle that every contact matches: " + page);
        compare(more(model, "1"), page);
        var ids = H.rows(H.sqlRows("SELECT id FROM contacts WHERE accountid = " + account + " ORDER BY id LIMIT "
                                   + 2 * page)).map(function (r) { return r.id; });
        compare(H.modelRows(model).map(function (r) { return r.id; }), ids);
        if (d.ex)
            compare(model.get(model.count - 1).ischecked, false);
        // "Contact 4999" and "Contact 49990" to "Contact 49999".
        search(model, "Contact 4999");
        compare(model.count, 11);
        compare(more(model, "Contact 4999"), 0);
        compare(model.count, 11);
    }

    function test_groups_and_number_lookup() {
        Support.addContactLocal(1, account, "m1", "Work", "W1", null, "100", "", 1);
        Support.addContactLocal(1, account, "m2", "", "N1", null, "200", "", 2);
        Support.addContactLocal(1, account, "m3", "Work", "W2", null, "300", "", 3);
        Support.fillContactModel(model, H.user);
        compare(model.count, 2);
        compare(model.get(0).itemTitle, "Untitled");
        compare(model.get(0).contactcount, 1);
        compare(model.get(1).itemTitle, "Work");
        compare(model.get(1).contactcount, 2);
        compare(model.get(1).attributes.get(1).dbName, "W2");
        compare(model.get(1).attributes.get(1).dbNodeid, 3);
        compare(H.rows(Support.getContactGroups(H.user)).length, 2);
        compare(Support.getContactGroups("nobody"), null);

        compare(H.rows(Support.getContactByNumber("300"))[0].name, "W2");
        compare(H.rows(Support.getContactByNumber("456300"))[0].name, "W2");
        compare(Support.getContactByNumber("999"), null);
        var id = H.rows(Support.getContactByNumber("100"))[0].id;
        compare(Support.getContactById(id).rows.item(0).name, "W1");
        compare(Support.getContactById(-5), null);
    }

    function test_download_replaces_uploaded_keeps_never_uploaded() {
        Support.addContactLocal(1, account, "m", "", "Old on server", 1, "111", "", 55);
        Support.addContactLocal(1, account, "m", "", "Made offline", null, "222", "", -1);
        H.phonebook(H.user, [
            { addresstype: 2, memo: "", department: "Team", name: "Srv A", deviceType: 3, e164: "333", shorte164: "3", nodeid: 7 },
            { addresstype: 2, department: "Team", name: "Srv B", deviceType: 3, e164: "444", shorte164: "", nodeid: 8 }
        ]);
        H.waitHandled(this, "/chs/phonebook/query-cus-phonebook.jsp", function () {
            Support.load(H.user, testHelper.canary);
        });
        var q = H.requests("/chs/phonebook/query-cus-phonebook.jsp")[0];
        compare(q.headers["Content-Encoding"], "UTF-8");
        compare(q.query, "");
        verify(q.cookies.JSESSIONID !== undefined, "the log-in's session cookie is sent");

        Support.incrementalSearchContacts(model, "");
        compare(names(H.modelRows(model)), ["Made offline", "Srv A", "Srv B"]);
        var a = H.rows(Support.getContactByNumber("333"))[0];
        compare(a.memo, "export1_96");
        compare(a.addresstype, 2);
        compare(a.deviceType, 3);
        compare(a.shorte164, "3");
        compare(a.nodeid, 7);
        compare(H.rows(Support.getContactByNumber("444"))[0].memo, null);
        compare(pageStack.currentPage.reloads, 1);
        compare(pageStack.contactsPage.reloads, 1);
        compare(window.messages, [], "a book that came is not told");
    }

    // A company's book of 50,000 contacts, some 8 MB as the service sends it,
    // is loaded whole.
    function test_download_of_a_company_book() {
        var records = [];
        for (var i = 0; i < 50000; ++i)
            records.push({ addresstype: 2, deviceType: 3, department: i % 10 ? "Department " + (i % 20) : "",
                           memo: "", name: "Employee " + (100000 + i) + " of the company", e164: "139" + (10000000 + i),
                           shorte164: "", nodeid: 1000 + i });
        verify(JSON.stringify({ records: records }).length >= 7.75e6, "the book's size");
        H.phonebook(H.user, records);
        H.waitHandled(this, "/chs/phonebook/query-cus-phonebook.jsp", function () {
            Support.load(H.user, testHelper.canary);
        });
        tryCompare(pageStack.currentPage, "reloads", 1, 60000);
        compare(pageStack.contactsPage.reloads, 1, "the contacts page, not the current one, read the book again");
        compare(window.messages, []);
        compare(H.rows(H.sqlRows("SELECT count(*) AS n FROM contacts WHERE accountid = " + account))[0].n, 50000);
        var last = H.rows(H.sqlRows("SELECT name, e164, memo, nodeid FROM contacts WHERE nodeid = 50999"))[0];
        compare([last.name, last.e164, last.memo], ["Employee 149999 of the company", "13910049999", "export1_96"]);
    }

    // A phone book near the size limit still reads; each value from it is
    // kept at a sane length, and a value of the wrong kind is no value.
    function test_download_values_kept_at_a_sane_length() {
        var huge = new Array(100001).join("n");
        var records = [{ addresstype: 1, memo: "export2_96", department: huge, name: huge, deviceType: 1,
                         e164: "123" + huge, shorte164: "", nodeid: 9 },
                       { addresstype: { x: 1 }, memo: ["a"], name: "Plain", e164: "555", nodeid: 10 }];
        // Filler records bring the answer to about 3 MB.
        for (var i = 0; i < 20000; ++i)
            records.push({ addresstype: 1, memo: "export3_96", department: "Filler", name: "Filler " + i,
                           deviceType: 1, e164: "9" + i, shorte164: "", nodeid: 100000 + i });
        H.phonebook(H.user, records);
        H.waitHandled(this, "/chs/phonebook/query-cus-phonebook.jsp", function () {
            Support.load(H.user, testHelper.canary);
        });
        // A book this large is stored in batches after the answer.
        tryCompare(pageStack.currentPage, "reloads", 1, 30000);
        var big = H.rows(H.sqlRows("SELECT name, department, e164 FROM contacts WHERE nodeid = 9"))[0];
        compare(big.name.length, 256);
        compare(big.department.length, 256);
        compare(big.e164.substring(0, 4), "123n");
        compare(big.e164.length, 256);
        var plain = H.rows(H.sqlRows("SELECT addresstype, memo, name FROM contacts WHERE nodeid = 10"))[0];
        compare(plain.name, "Plain");
        compare(plain.addresstype, null);
        compare(plain.memo, null);
        compare(H.rows(H.sqlRows("SELECT count(*) AS n FROM contacts"))[0].n, 20002);
    }

    readonly property string bigHead: '{"records":[{"name":"Big","e164":"1","nodeid":1,"memo":"'
    readonly property string bigTail: '"}]}'

    readonly property string notLoaded: "The phone book could not be loaded. Use Sync Contacts to try again."
    readonly property string tooLarge: "The phone book on the server is larger than 16 MB and was not loaded."

    // Each way a download fails leaves the book as it was and tells the
    // user once why the contacts did not change (the silent and stalling
    // hosts: tst_paced_answers).
    function test_download_failures_keep_contacts_data() {
        return [
            { tag: "refused log-in", password: "wrong", phonebookRequests: 0, told: notLoaded },
            { tag: "log-in cut off", login: { drop: true }, phonebookRequests: 0, told: notLoaded },
            { tag: "log-in answers an error status", login: { status: 503, body: "busy" }, phonebookRequests: 0,
              told: notLoaded },
            { tag: "unreadable answer", body: "9|Not logged in|", phonebookRequests: 1, told: notLoaded },
            { tag: "records not a list", body: "{records: 5}", phonebookRequests: 1, told: notLoaded },
            { tag: "non-200", status: 500, body: "{records: []}", phonebookRequests: 1, told: notLoaded },
            { tag: "connection closed without an answer", rule: { drop: true }, phonebookRequests: 1,
              resent: true, told: notLoaded },
            // A book that would read, were it not far too large.
            { tag: "over 16 MB", body: bigHead, pad: 16 * 1024 * 1024, tail: bigTail, phonebookRequests: 1,
              told: tooLarge },
            // The engine may send a request again once a connection closes
            // under it; each answer is refused all the same.
            { tag: "over 16 MB without length", body: bigHead, pad: 16 * 1024 * 1024, tail: bigTail, no_length: true,
              phonebookRequests: 1, resent: true, told: tooLarge },
            { tag: "50 MB", body: bigHead, pad: 50 * 1024 * 1024, tail: bigTail, phonebookRequests: 1, told: tooLarge }
        ];
    }

    function test_download_failures_keep_contacts(d) {
        Support.addContactLocal(1, account, "m", "", "Kept", 1, "111", "", 55);
        if (d.body !== undefined)
            H.rule({ role: "service", path: "/chs/phonebook/query-cus-phonebook.jsp", status: d.status || 200, body: d.body,
                     pad: d.pad || 0, tail: d.tail || "", no_length: d.no_length || false });
        var r = null;
        if (d.rule)
            r = { role: "service", path: "/chs/phonebook/query-cus-phonebook.jsp" };
        else if (d.login)
            r = { role: "service", path: "/chs/login.jsp" };
        for (var k in (d.rule || d.login || {}))
            r[k] = (d.rule || d.login)[k];
        if (r)
            H.rule(r);
        var path = d.phonebookRequests ? "/chs/phonebook/query-cus-phonebook.jsp" : "/chs/login.jsp";
        H.waitHandled(this, path, function () { Support.load(H.user, d.password || testHelper.canary); });
        var sent = H.requests("/chs/phonebook/query-cus-phonebook.jsp").length;
        if (d.resent)
            verify(sent >= d.phonebookRequests, sent);
        else
            compare(sent, d.phonebookRequests);
        Support.incrementalSearchContacts(model, "");
        compare(names(H.modelRows(model)), ["Kept"]);
        compare(pageStack.currentPage.reloads, 0);
        compare(pageStack.contactsPage.reloads, 0);
        compare(window.messages, [d.told]);
    }

    function test_addition_sent_and_id_goes_to_its_row_only() {
        var twin = Support.addContactLocal(1, account, "m", "", "Twin", null, "555", "", -1);
        var tricky = "Li & Co = \"best\" + 100%";
        H.waitHandled(this, setPath, function () {
            Support.addContact(1, account, "export4_96", "Friends", tricky, null, "555", "", -1);
        });
        var login = H.requests("/chs/directloginc.jsp")[0];
        compare(H.names(login.params), ["name", "password", "loginType", "offset"]);
        compare(H.param(login.params, "offset"), "-480");
        verify(H.param(login.params, "password") === testHelper.canary);
        var add = H.requests(setPath)[0];
        compare(add.role, "related");
        compare(H.names(add.params), ["addressType", "deviceType", "e164", "id", "name", "type", "department",
                                      "memo", "shortE164", "show"]);
        compare(H.param(add.params, "deviceType"), "null");
        compare(H.param(add.params, "id"), "-1");
        compare(H.param(add.params, "show"), "nodeid");
        verify(add.cookies.JSESSIONID !== undefined);
        compare(H.serverPhonebook(H.user)[0].name, tricky, "the name arrives as one value");

        var rows = H.rows(Support.getContactByNumber("555"));
        compare(rows.length, 2);
        compare(String(rows[0].id), String(twin));
        compare(rows[0].nodeid, -1, "the other contact with the number keeps its id");
        verify(rows[1].nodeid > 1000);
    }

    function test_change_and_deletion_sent() {
        var id = Support.addContactLocal(1, account, "m", "", "Eve", 1, "666", "", 77);
        var result = Support.updateContact(id, "export9_96", "Home", "Eve B", "667");
        compare(result.rowsAffected, 1);
        compare(Support.getContactById(id).rows.item(0).name, "Eve B", "the local change is made at once");
        tryVerify(function () { return H.handledCount("/chs/directloginc.jsp") > 0 && H.requests(setPath).length > 0; }, 30000);
        var up = H.requests(setPath)[0];
        compare(H.names(up.params), ["addressType", "deviceType", "e164", "id", "name", "type", "department", "memo"]);
        compare(H.param(up.params, "id"), "77");
        compare(H.param(up.params, "e164"), "667");

        var never = Support.addContactLocal(1, account, "m", "", "Never sent", null, "888", "", -1);
        Support.deleteContact(never);
        compare(Support.getContactById(never), null, "deleted without waiting");
        tryVerify(function () { return H.requests(setPath).length > 1; }, 30000);
        var del = H.requests(setPath)[1];
        compare(H.names(del.params), ["type", "id"]);
        compare(H.param(del.params, "type"), "-1");
        compare(H.param(del.params, "id"), "-1");
    }

    function test_refused_direct_login_keeps_local_change() {
        window.sessionPassword = "wrong";
        H.waitHandled(this, "/chs/directloginc.jsp", function () {
            Support.addContact(1, account, "m", "", "Local", null, "999", "", -1);
        });
        compare(H.requests(setPath).length, 0);
        compare(H.rows(Support.getContactByNumber("999"))[0].nodeid, -1);
        compare(Support.deleteUserContacts(-1), undefined);
        Support.deleteUserContacts(account);
        compare(Support.getContactByNumber("999"), null);
    }

    // The service has made the contact once its answer comes: the server
    // id is written to the row even when the user logged out meanwhile. A
    // change whose direct log-in is answered after the log-out is carried
    // to the service all the same: the local book already holds it.
    function test_addition_answered_after_log_out_keeps_its_id() {
        H.rule({ role: "related", path: setPath, delay: 1.0, times: 1 });
        var id = -1;
        var before = H.handledCount("/chs/directloginc.jsp");
        id = Support.addContact(1, account, "m", "", "Late", null, "777", "", -1);
        tryVerify(function () { return H.handledCount("/chs/directloginc.jsp") > before; }, 30000);
        H.waitHandled(this, setPath, function () {
            Support.endSession();
            window.currentUser = "";
        });
        var row = Support.getContactById(id).rows.item(0);
        verify(row.nodeid > 1000, "the server id reached the row: " + row.nodeid);

        var sets = H.requests(setPath).length;
        H.waitHandled(this, setPath, function () {
            window.currentUser = H.user;
            id = Support.addContact(1, account, "m", "", "Later", null, "778", "", -1);
            Support.endSession();
            window.currentUser = "";
        });
        compare(H.requests(setPath).length, sets + 1, "the addition carried to the service after the log-out");
        compare(H.param(H.requests(setPath)[sets].params, "name"), "Later");
        row = Support.getContactById(id).rows.item(0);
        verify(row.nodeid > 1000, "the server id of the later addition reached its row: " + row.nodeid);
    }

    // Half a surrogate pair in a name is kept as the replacement character,
    // and the character after it is kept too.
    function test_broken_character_in_a_name_data() {
        return [
            { tag: "lone high", name: "A\uD83DBC", stored: "A\uFFFDBC" },
            { tag: "lone low", name: "A\uDE00BC", stored: "A\uFFFDBC" },
            { tag: "two lone lows", name: "\uDE00\uDE01x", stored: "\uFFFD\uFFFDx" },
            { tag: "high at the end", name: "AB\uD83D", stored: "AB\uFFFD" },
            { tag: "whole pair kept", name: "A\uD83D\uDE00B", stored: "A\uD83D\uDE00B" }
        ];
    }

    function test_broken_character_in_a_name(d) {
        var id = Support.addContactLocal(1, account, "m", "", d.name, null, "4242", "", -1);
        compare(Support.getContactById(id).rows.item(0).name, d.stored);
        H.waitHandled(this, setPath, function () {
            Support.addContact(1, account, "m", "", d.name, null, "4243", "", -1);
        });
        compare(H.serverPhonebook(H.user)[0].name, d.stored);
    }
}
