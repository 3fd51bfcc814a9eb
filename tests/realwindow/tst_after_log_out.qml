import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo

// What the service has done for the user is recorded whichever page asked
// for it and whenever its answer comes: a message sent, a call-back asked
// for, a contact added, changed or deleted, each through its page with the
// mouse and the keyboard, then a log-out through the page menu while the
// service still holds its answer back. The log-out takes the session's
// pages away; the answer comes after it, and what it records is read from
// the database file and seen on the pages at the next log-in.
ShellCase {
    id: test
    name: "AfterLogOut"
    shotPrefix: "afterlogout"

    // --- the service -------------------------------------------------------

    function serverNamed(name) {
        return serverBook().filter(function (r) { return r.name === name; });
    }

    // The next request on `path` waits for release(name).
    function holdNext(path, name) {
        rule({ role: "related", path: path, hold: name, times: 1 });
    }

    // --- the pages ---------------------------------------------------------

    // A page left behind by the log-out: its object is gone.
    function gone(item) {
        try {
            return item === null || item.objectName === undefined;
        } catch (e) {
            return true;
        }
    }

    // Through the page menu and its confirmation, with the mouse.
    function logOutAsAUserDoes() {
        clickNamed(shell, "settingsButton", "settings button");
        var menu = null;
        tryVerify(function () { menu = shownNamed(shell, "pageMenu"); return menu !== null; }, 5000, "page menu");
        settle(menu);
        clickText(menu, "Logout", "Logout entry");
        var confirm = page().confirmDialog;
        // Open, its dimming at full: the menu's fade has ended too.
        tryVerify(function () { return confirm.status === 1 && confirm.__fader.alpha > 0; }, 5000,
                  "log-out confirmation open");
        settle(confirm);
        // Every page has its own; this one lies in its dimming, which the
        // window's top layer holds.
        var ok = findNamed(confirm.__fader, "confirmOk");
        tryVerify(function () { return Geo.unreachable(ok) === ""; }, 5000, "OK of the confirmation reachable");
        mouseClick(ok);
        waitForLoginPage();
    }

    function openEntry(how) {
        var contacts = goTo("contactsPage");
        if (how === "add") {
            clickNamed(contacts, "addContactButton", "new contact button");
        } else {
            contactRow(contacts, how);
            clickNamed(contacts, "editButton", "edit button of " + how);
        }
        tryVerify(function () { return page().objectName === "newContactPage" && !shell.pageStack.busy; }, 5000,
                  "contact entry");
        settle(page());
        return page();
    }

    // Sync Contacts clicked, the book downloaded and shown again.
    function syncedContacts() {
        var p = goTo("contactsPage");
        var book = "handled /chs/phonebook/query-cus-phonebook.jsp";
        var books = testHelper.countLines(book);
        clickNamed(p, "syncContactsButton", "Sync Contacts");
        tryVerify(function () { return testHelper.countLines(book) > books; }, 20000, "phone book downloaded");
        settle(shownNamed(p, "groupList"));
        return p;
    }

    // The rows of that name in the local book.
    function stored(name) {
        return rowsOf("SELECT count(*) AS n FROM contacts WHERE name = ?", [name]);
    }

    function typeInto(p, field, text) {
        var f = clickNamed(p, field, field);
        if ("text" in f)
            f.text = "";
        typeText(text);
    }

    // --- the cases ---------------------------------------------------------

    property int runs: 0

    function initTestCase() {
        openShell();
        logIn();
    }

    function init() {
        if (!loggedIn()) {
            waitForLoginPage();
            logIn();
        }
        ++runs;
    }

    // Each case: what the user does on a page (`act`, given a text of its
    // own), the request whose answer the service holds back until after the
    // log-out, what the answer must have recorded (`recorded`), and how the
    // user finds it at the next log-in (`seen`).
    function test_recorded_after_the_log_out_data() {
        var sms = "/wap/interface/SmsInterface.jsp";
        var direct = "/chs/directloginc.jsp";
        var change = "/chs/phonebook/set-cus-phonebook.jsp";
        function added(t) { return "Late " + t; }
        function addContact(t, number) {
            var entry = openEntry("add");
            typeInto(entry, "nameInput", added(t));
            typeInto(entry, "numberInput", number);
            clickNamed(entry, "saveButton", "Save");
            tryVerify(function () { return entry.infoBar.visible; }, 5000, "Save complete.");
        }
        var addition = {
            act: function (t) { addContact(t, "1370000" + (1000 + runs)); },
            recorded: function (t) {
                var there = serverNamed(added(t));
                var here = Support.openDb();
                var rows = [];
                here.readTransaction(function (tx) {
                    var rs = tx.executeSql("SELECT nodeid FROM contacts WHERE name = ?", [added(t)]);
                    for (var i = 0; i < rs.rows.length; ++i)
                        rows.push(rs.rows.item(i).nodeid);
                });
                return there.length === 1 && rows.length === 1 && Number(rows[0]) === Number(there[0].nodeid)
                        ? "" : "at the service " + JSON.stringify(there) + ", here the ids " + JSON.stringify(rows);
            },
            seen: function (t) { contactRow(syncedContacts(), added(t)); }
        };
        // At the service and here before the case, as a download would
        // have made it.
        function existing(name) {
            var id = 900000 + runs;
            testHelper.control("POST", "/phonebook", JSON.stringify({ user: user, records: serverBook().concat([
                { nodeid: id, name: name, e164: "13711112222", department: "", memo: "export2_96",
                  addresstype: 1, deviceType: 1, shorte164: "" }]) }));
            Support.addContactLocal(1, Support.getAccountIdByName(user), "export2_96", "", name, 1,
                                    "13711112222", "", id);
            findNamed(shell.pageStack, "contactsPage").reloadModel();
        }
        function edited(t) { return "Ed " + t; }
        return [
            { tag: "message sent", page: "smsPage", path: sms,
              act: function (t) {
                  var p = goTo("smsPage");
                  typeInto(p, "receiverField", "13700001111");
                  typeInto(p, "contentEdit", "Gone " + t);
                  clickNamed(p, "sendButton", "Send");
              },
              recorded: function (t) {
                  var n = rowsOf("SELECT count(*) AS n FROM message WHERE body = ? AND receiver = ?",
                                 ["Gone " + t, "13700001111"]);
                  return n === 1 ? "" : n + " rows of the message in the table";
              },
              seen: function (t) {
                  var p = goTo("smsPage");
                  clickTab(p, 1, "Sms History tab");
                  tryVerify(function () { return shownTexts(p, "Gone " + t).length > 0; }, 5000,
                            "the message in Sms History");
              } },
            { tag: "call-back asked for", page: "callbackPage", path: direct,
              act: function (t) {
                  var p = goTo("callbackPage");
                  typeInto(p, "destinationField", "0208888" + t);
                  clickNamed(p, "dialButton", "Dial of the call-back page");
              },
              recorded: function (t) {
                  var n = rowsOf("SELECT count(*) AS n FROM calllog WHERE number = ? AND username = ?",
                                 ["To:0208888" + t, user]);
                  return n === 1 ? "" : n + " call-log rows of the call-back";
              },
              seen: function (t) {
                  var p = goTo("callHistoryPage");
                  tryVerify(function () { return shownTexts(p, "0208888" + t).length > 0; }, 5000,
                            "the call-back in History");
              } },
            { tag: "contact added, its direct log-in answered late", page: "newContactPage", path: direct,
              act: addition.act, recorded: addition.recorded, seen: addition.seen },
            { tag: "contact added, the service's id answered late", page: "newContactPage", path: change,
              act: addition.act, recorded: addition.recorded, seen: addition.seen },
            { tag: "contact changed", page: "newContactPage", path: direct,
              before: function (t) { existing(edited(t)); },
              act: function (t) {
                  var entry = openEntry(edited(t));
                  typeInto(entry, "nameInput", edited(t) + " B");
                  clickNamed(entry, "saveButton", "Save");
                  tryVerify(function () { return entry.infoBar.visible; }, 5000, "Save complete.");
              },
              recorded: function (t) {
                  var there = serverNamed(edited(t) + " B");
                  return there.length === 1 ? "" : "at the service: "
                      + JSON.stringify(serverBook().filter(function (r) { return String(r.name).indexOf(edited(t)) === 0; }));
              },
              seen: function (t) {
                  var p = syncedContacts();
                  contactRow(p, edited(t) + " B");
                  compare(stored(edited(t)), 0, "the old name back after Sync Contacts");
              } },
            { tag: "contact deleted", page: "contactsPage", path: direct,
              before: function (t) { existing("Del " + t); },
              act: function (t) {
                  var p = goTo("contactsPage");
                  contactRow(p, "Del " + t);
                  clickNamed(p, "deleteButton", "delete button of the contact");
                  var confirm = null;
                  tryVerify(function () { confirm = shownNamed(shell, "deleteContactConfirm"); return confirm !== null; },
                            5000, "delete confirmation");
                  settle(confirm);
                  clickNamed(confirm, "acceptButton", "OK of the confirmation");
                  tryCompare(confirm, "visible", false, 5000);
                  tryVerify(function () { return shownTexts(p, "Del " + t).length === 0; }, 5000,
                            "the contact gone from the list");
              },
              recorded: function (t) {
                  var there = serverNamed("Del " + t);
                  return there.length === 0 ? "" : "still at the service: " + JSON.stringify(there);
              },
              seen: function (t) {
                  syncedContacts();
                  compare(stored("Del " + t), 0, "the deleted contact back after Sync Contacts");
              } },
        ];
    }

    function test_recorded_after_the_log_out(d) {
        var t = String(runs) + String(new Date().getTime() % 100000);
        if (d.before)
            d.before(t);
        var sent = requestsOn(d.path).length;
        var unhandled = testHelper.countLines("answer not handled");
        holdNext(d.path, "late" + t);
        d.act(t);
        tryVerify(function () { return requestsOn(d.path).length > sent; }, 15000, d.path + " asked of the service");
        var asked = findNamed(shell.pageStack, d.page);
        verify(asked !== null, d.page);

        logOutAsAUserDoes();
        tryVerify(function () { return gone(asked); }, 10000, "the page that asked gone with the log-out");
        release("late" + t);
        // A contact's change follows its direct log-in.
        var why = d.recorded(t);
        for (var i = 0; i < 150 && why !== ""; ++i) {
            wait(100);
            why = d.recorded(t);
        }
        compare(why, "", "what the late answer records");
        compare(testHelper.countLines("answer not handled"), unhandled, "an answer the program could not handle");

        logIn();
        d.seen(t);
    }
}
