import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

TestCase {
    id: tc
    name: "Contacts"
    when: windowShown
    width: 600
    height: 570

    TestShell { id: window; stack: pageStack }
    TestStyle { id: style }
    Item { id: pageStack; property Item currentPage: null }

    property var list: null
    property var entry: null
    property int accountId: -1

    function create(file) {
        var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/" + file));
        verify(c.status === Component.Ready, c.errorString());
        var p = c.createObject(window, { width: 600, height: 570 });
        verify(p !== null);
        p.visible = true;
        return p;
    }

    function addLocal(group, name, number, nodeid) {
        return Number(Support.addContactLocal(1, accountId, "export2_96", group, name, 1, number, "", nodeid));
    }

    function init() {
        window.currentUser = "13800138000";
        window.sessionPassword = "secret";
        window.switched = [];
        Support.createSipcontactsTable();
        Support.createAccountTable();
        H.clear("contacts");
        H.clear("accounts");
        Support.addAccount("13800138000", "", false, false, false, "");
        accountId = Support.getAccountIdByName("13800138000");
        addLocal("Friends", "Ann", "1001", 11);
        addLocal("Friends", "Bob", "1002", 12);
        addLocal("", "Cid", "1003", 13);
        addLocal("Work", "Dee", "2004", -1);
        list = create("ZkContactsPage.qml");
        entry = create("ContactEntryView.qml");
        window.pages = { contactsPage: list, newContactPage: entry };
        pageStack.currentPage = list;
    }

    function cleanup() {
        list.destroy();
        entry.destroy();
    }

    function groups() {
        var m = list.contactList.mainModel;
        var out = [];
        for (var i = 0; i < m.count; ++i) {
            var names = [];
            for (var j = 0; j < m.get(i).attributes.count; ++j)
                names.push(m.get(i).attributes.get(j).dbName);
            out.push([m.get(i).itemTitle, m.get(i).contactcount, names]);
        }
        return out;
    }

    function test_groups_and_untitled() {
        compare(groups(), [["Untitled", 1, ["Cid"]], ["Friends", 2, ["Ann", "Bob"]], ["Work", 1, ["Dee"]]]);
    }

    function test_search_reveals_the_contact() {
        var box = list.contactList.searchBox;
        box.current = "100";
        compare(H.column(list.contactList.contactModel, "name"), ["Ann", "Bob", "Cid"]);
        compare(box.list.state, "shown");
        box.clicked("Friends", String(H.sql("SELECT id FROM contacts WHERE name = 'Bob'")[0].id));
        compare(list.contactList.groupList.currentIndex, 1);
        verify(list.contactList.groupList.currentItem.expanded);
        // A contact without a group opens nothing: its group text is empty.
        list.contactList.groupList.currentIndex = 2;
        box.clicked("", String(H.sql("SELECT id FROM contacts WHERE name = 'Cid'")[0].id));
        compare(list.contactList.groupList.currentIndex, 2);
        box.current = "";
        compare(box.list.state, "");
    }

    function test_delete_asks_then_removes() {
        var id = H.sql("SELECT id FROM contacts WHERE name = 'Ann'")[0].id;
        list.contactList.pendingDelete = id;
        list.contactList.deleteConfirm.accepted();
        compare(groups()[1], ["Friends", 1, ["Bob"]]);
        compare(H.sql("SELECT count(*) AS n FROM contacts WHERE name = 'Ann'")[0].n, 0);
    }

    function test_add_validates_then_saves_untitled_as_empty_group() {
        list.openEntry(0);
        compare(window.switched, ["newContactPage"]);
        compare(entry.contactId, 0);
        compare(entry.avatarModel.count, 39);
        compare(H.column(entry.departmentModel, "content").slice(0, 3), ["Family", "Friends", "Business"]);
        verify(H.column(entry.departmentModel, "content").indexOf("Untitled") >= 3);

        verify(!entry.save());
        compare(entry.infoBar.text, "Please fill contact name first");
        entry.nameField.text = "Eve";
        verify(!entry.save());
        compare(entry.infoBar.text, "Please fill phone number first");
        entry.numberField.text = "3005";
        entry.groupCombo.current = "Untitled";
        verify(entry.save());
        compare(entry.infoBar.text, "<center>Save complete.</center>");
        var row = H.sql("SELECT * FROM contacts WHERE name = 'Eve'")[0];
        compare(row.department, "");
        compare(row.e164, "3005");
        compare(row.memo, "export1_96");
        compare(row.accountid, accountId);
        // Back to the list after the bar has shown, which reloads it.
        tryCompare(pageStack, "currentPage", list, 5000);
        tryVerify(function () { return groups()[0][2].indexOf("Eve") >= 0; }, 5000);
    }

    function test_edit_loads_and_updates() {
        var id = H.sql("SELECT id FROM contacts WHERE name = 'Dee'")[0].id;
        list.openEntry(id);
        compare(entry.contactId, id);
        compare(entry.nameField.text, "Dee");
        compare(entry.numberField.text, "2004");
        compare(entry.groupCombo.current, "Work");
        verify(String(entry.largeAvatar.source).indexOf("export2_96") >= 0);
        verify(!entry.itemchanged);
        entry.numberField.text = "2005";
        verify(entry.itemchanged);
        // The same contact again keeps the unsaved change.
        list.openEntry(id);
        compare(entry.numberField.text, "2005");
        verify(entry.save());
        compare(H.sql("SELECT e164 FROM contacts WHERE id = ?", [id])[0].e164, "2005");
    }

    function test_back_without_changes_does_not_reload() {
        var id = H.sql("SELECT id FROM contacts WHERE name = 'Dee'")[0].id;
        list.openEntry(id);
        // A row added behind the list's back shows only after a reload.
        addLocal("Work", "Zed", "9", -1);
        entry.goBack();
        compare(pageStack.currentPage, list);
        compare(groups()[2][2], ["Dee"]);
        list.openEntry(id);
        entry.nameField.text = "Dee2";
        entry.goBack();
        compare(groups()[2][2], ["Dee", "Zed"]);
    }

    function test_sync_replaces_downloaded_contacts_and_reloads() {
        // The downloaded contacts are replaced by the service's book (which
        // holds only what earlier cases saved); the one that never reached
        // the service stays.
        list.contactList.syncContacts();
        tryVerify(function () {
            return H.sql("SELECT count(*) AS n FROM contacts WHERE name IN ('Ann', 'Bob', 'Cid')")[0].n === 0;
        }, 20000);
        compare(H.sql("SELECT count(*) AS n FROM contacts WHERE name = 'Dee' AND nodeid = -1")[0].n, 1);
        var stored = H.sql("SELECT count(*) AS n FROM contacts")[0].n;
        tryVerify(function () {
            return groups().reduce(function (n, g) { return n + g[1]; }, 0) === stored;
        }, 5000);
        verify(groups().some(function (g) { return g[0] === "Work" && g[2].indexOf("Dee") >= 0; }));
    }
}
