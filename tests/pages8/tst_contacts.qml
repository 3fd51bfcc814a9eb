import QtQuick 2.15
import QtTest 1.2
import QtQuick.Window 2.15
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo
import "helpers.js" as H

TestCase {
    id: tc
    name: "Contacts"
    when: windowShown
    width: 600
    height: 570
    // Shown, for the cases that click and look as a user does.
    visible: true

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
        window.width = 600;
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

    // Contact rows made anywhere in the group list.
    function rowsMade() {
        return H.findAll(list.contactList.groupList, "numberText");
    }

    function groupIndex(title) {
        var m = list.contactList.mainModel;
        for (var i = 0; i < m.count; ++i)
            if (m.get(i).itemTitle === title)
                return i;
        return -1;
    }

    // Opens or closes a group with a click on its header, as a user does.
    function clickHeader(title) {
        // The entry page lies over the list until the stack shows it.
        entry.visible = false;
        var view = list.contactList.groupList;
        var g = groupIndex(title);
        view.positionViewAtIndex(g, ListView.Beginning);
        var header = view.itemAtIndex(g).children[0];
        mouseClick(header);
        wait(300);
    }

    // The rows shown, top to bottom, by the names they show.
    function shownNames() {
        var view = list.contactList.groupList;
        var rows = rowsMade().filter(function (t) {
            var r = Geo.visibleRect(t.parent);
            return r.height > 0 && Geo.effectivelyShown(t.parent);
        });
        rows.sort(function (a, b) { return a.mapToItem(view, 0, 0).y - b.mapToItem(view, 0, 0).y; });
        return rows.map(function (t) { return H.findChild(t.parent, "nameText").text; });
    }

    // 2,000 contacts in the group "Big", named "Big 0000" to "Big 1999".
    function addBigGroup() {
        H.sql("WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n < 1999) "
              + "INSERT INTO contacts(accountid, addresstype, memo, department, name, deviceType, e164, shorte164, nodeid) "
              + "SELECT " + accountId + ", 2, 'export1_96', 'Big', 'Big ' || substr('000' || n, -4), 3, "
              + "'139' || (10000000 + n), '', 1000 + n FROM i");
    }

    function rowNamed(name) {
        return rowsMade().filter(function (t) { return H.findChild(t.parent, "nameText").text === name; })
            .map(function (t) { return t.parent; })[0];
    }

    // A chosen result deep in a large group: the group opens and the list
    // scrolls to the contact's row, which has the focus.
    function test_search_reveals_a_contact_deep_in_a_large_group() {
        addBigGroup();
        list.reloadModel();
        entry.visible = false;
        var box = list.contactList.searchBox;
        box.current = "Big 1500";
        compare(H.column(list.contactList.contactModel, "name"), ["Big 1500"]);
        box.clicked("Big", String(H.sql("SELECT id FROM contacts WHERE name = 'Big 1500'")[0].id));
        tryVerify(function () { return shownNames().indexOf("Big 1500") >= 0; }, 3000, "Big 1500 in view");
        tryVerify(function () { return rowNamed("Big 1500").activeFocus; }, 3000, "the row's focus");
        verify(rowsMade().length <= Math.ceil(list.contactList.groupList.height / 58) + 1,
               "rows made: " + rowsMade().length);
    }

    // Types the needle into the search field and chooses its first result,
    // with the mouse or with Down and Return.
    function chooseResult(needle, withKeys) {
        entry.visible = false;
        var box = list.contactList.searchBox;
        mouseClick(box);
        box.current = "";
        for (var i = 0; i < needle.length; ++i)
            keyClick(needle.charAt(i));
        tryCompare(box.list, "opacity", 1, 3000);
        var results = H.findChild(box.list.__helper, "resultView");
        var first = null;
        // The one result, once the list has let the rows of the searches
        // typed before it go (the first of them may show the same name).
        tryVerify(function () {
            results.forceLayout();
            first = results.count === 1 && results.itemAtIndex(0)
                    ? H.findChild(results.itemAtIndex(0), "resultText") : null;
            return first !== null && first.name === needle;
        }, 3000, "the one result " + needle);
        if (withKeys) {
            keyClick(Qt.Key_Down);
            keyClick(Qt.Key_Return);
        } else {
            mouseClick(first);
        }
    }

    function test_chosen_row_takes_the_focus_data() {
        return [{ tag: "clicked", keys: false }, { tag: "with Return", keys: true }];
    }

    // A chosen result opens its group and focuses its row; so does every
    // later choice in the group an earlier one opened: out of view, in view,
    // near the group's top.
    function test_chosen_row_takes_the_focus(data) {
        addBigGroup();
        list.reloadModel();
        ["Big 1500", "Big 1900", "Big 1903", "Big 0003"].forEach(function (name) {
            chooseResult(name, data.keys);
            var group = list.contactList.groupList.currentItem;
            tryVerify(function () { return group && group.expanded; }, 3000, name + ": its group open");
            tryVerify(function () { var row = rowNamed(name); return row !== undefined && row.activeFocus; }, 3000,
                      name + ": its row focused");
            compare(rowsMade().filter(function (t) { return t.parent.activeFocus; }).length, 1, "rows focused");
        });
    }

    // A chosen contact without a group is revealed in the group headed
    // "Untitled", and one of a group that is named so in its own.
    function test_chosen_contact_without_group_is_revealed_data() {
        return [
            { tag: "no group, clicked", name: "Cid", keys: false, department: "" },
            { tag: "no group, with Return", name: "Cid", keys: true, department: "" },
            { tag: "a group named Untitled", name: "Una", keys: false, department: "Untitled" }
        ];
    }

    function test_chosen_contact_without_group_is_revealed(d) {
        addLocal("Untitled", "Una", "3006", 14);
        list.reloadModel();
        compare(groups().filter(function (g) { return g[0] === "Untitled"; }).length, 2, "two groups headed Untitled");
        var view = list.contactList.groupList;
        view.currentIndex = groupIndex("Work");
        chooseResult(d.name, d.keys);
        tryVerify(function () { return list.contactList.mainModel.get(view.currentIndex).department === d.department; },
                  3000, d.name + ": its group current");
        var group = view.currentItem;
        tryVerify(function () { return group && group.expanded; }, 3000, d.name + ": its group open");
        tryVerify(function () { var row = rowNamed(d.name); return row !== undefined && row.activeFocus; }, 3000,
                  d.name + ": its row focused");
    }

    // What the window draws while the list stands still.
    function framesDrawnIn(ms) {
        var frames = 0;
        function count() { ++frames; }
        var win = list.Window.window;
        win.frameSwapped.connect(count);
        wait(ms);
        win.frameSwapped.disconnect(count);
        return frames;
    }

    // An open group that nothing changes draws no frames: nothing in the
    // list keeps moving once the group has opened.
    function test_open_group_at_rest_draws_nothing() {
        addBigGroup();
        list.reloadModel();
        clickHeader("Big");
        list.forceActiveFocus();
        var drawn = -1;
        tryVerify(function () { drawn = framesDrawnIn(250); return drawn === 0; }, 5000,
                  "frames drawn in a quarter of a second at rest");
        compare(drawn, 0);
    }

    // A closed group makes no rows; an open one makes rows for what the list
    // shows, wherever it is scrolled, and its header counts what it holds.
    function test_rows_only_for_what_is_seen() {
        addBigGroup();
        list.reloadModel();
        var view = list.contactList.groupList;
        // The list makes the groups' headers on its next frame.
        tryVerify(function () { return view.itemAtIndex(groupIndex("Work")) !== null; }, 3000, "the headers");
        compare(rowsMade().length, 0, "rows of closed groups");
        var big = list.contactList.mainModel.get(groupIndex("Big"));
        compare(big.itemTitle + "[" + big.contactcount + "]", "Big[2000]");

        clickHeader("Big");
        var most = Math.ceil(view.height / 58) + 1;
        verify(rowsMade().length > 0 && rowsMade().length <= most, "rows made: " + rowsMade().length);
        compare(shownNames()[0], "Big 0000");

        // Halfway down, and at the end: the rows there, in order, and no more.
        view.contentY = view.originY + (view.contentHeight - view.height) / 2;
        wait(50);
        verify(rowsMade().length <= most, "rows made halfway: " + rowsMade().length);
        var half = shownNames();
        var first = Number(half[0].substring(4));
        compare(half.slice(0, 3), ["Big " + ("000" + first).slice(-4), "Big " + ("000" + (first + 1)).slice(-4),
                                   "Big " + ("000" + (first + 2)).slice(-4)]);
        view.positionViewAtEnd();
        wait(50);
        verify(rowsMade().length <= most, "rows made at the end: " + rowsMade().length);
        var end = shownNames();
        compare(end[end.length - 1], "Big 1999", "the last row under Big[2000]");

        // Closed again, it drops its rows.
        clickHeader("Big");
        compare(rowsMade().length, 0, "rows of the closed group");
    }

    // A row under the mouse shows its buttons under the number, which stays
    // whole, in a row as wide as the program's window gives.
    function test_number_whole_under_the_row_buttons() {
        // The pages fill the shell, here as wide as the program's window.
        window.width = 260;
        addLocal("Long", "Maximilian Alexander Fitzgerald-Habsburg", "008613912345678", 21);
        list.reloadModel();
        clickHeader("Long");
        var number = rowsMade().filter(function (t) { return t.text === "008613912345678"; })[0];
        verify(number !== undefined, "the row shown");
        var row = number.parent;
        mouseMove(row, row.width / 2, 10);
        var buttons = H.findChild(row, "contactButtons");
        tryCompare(buttons, "opacity", 1, 2000);
        verify(!number.truncated, "the number ends in an ellipsis: " + number.width + " wide for "
               + number.implicitWidth);
        var painted = number.mapToItem(row, 0, 0);
        var b = buttons.mapToItem(row, 0, 0);
        var apart = painted.y + number.contentHeight <= b.y + 0.5 || painted.x + number.contentWidth <= b.x + 0.5;
        verify(apart, "the buttons at " + Math.round(b.x) + "," + Math.round(b.y) + " cover the number drawn at "
               + Math.round(painted.x) + "," + Math.round(painted.y) + " " + Math.round(number.contentWidth) + "x"
               + Math.round(number.contentHeight));
        verify(Geo.visibleRect(number).width + 0.5 >= number.contentWidth, "the number cut by the row");
    }

    function test_search_reveals_the_contact() {
        var box = list.contactList.searchBox;
        box.current = "100";
        compare(H.column(list.contactList.contactModel, "name"), ["Ann", "Bob", "Cid"]);
        compare(box.list.state, "shown");
        box.clicked("Friends", String(H.sql("SELECT id FROM contacts WHERE name = 'Bob'")[0].id));
        compare(list.contactList.groupList.currentIndex, 1);
        verify(list.contactList.groupList.currentItem.expanded);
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

    // The entry's fields stop typing at 21 characters, but a name or number
    // from the phone book (which keeps up to 256) is shown and saved whole:
    // only what the user takes away goes. Saved with the mouse, checked in
    // the database file.
    readonly property string longName: "Bartholomew Maximilian Featherstonehaugh-Smythe"
    readonly property string longNumber: "0086139123456789012345"

    function typeKeys(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i));
    }

    function test_save_keeps_what_the_user_did_not_remove_data() {
        return [
            { tag: "long name, unchanged", name: longName, number: "13912345678",
              saved: [longName, "13912345678"] },
            { tag: "long number, unchanged", name: "Ann", number: longNumber, saved: ["Ann", longNumber] },
            { tag: "long name and number, unchanged", name: longName, number: longNumber,
              saved: [longName, longNumber] },
            { tag: "number typed anew beside a long name", name: longName, number: longNumber,
              edit: function (e) {
                  mouseClick(e.numberField.item);
                  keyClick(Qt.Key_A, Qt.ControlModifier);
                  typeKeys("2002");
              }, saved: [longName, "2002"] },
            { tag: "last letter of a long name deleted", name: longName, number: "1001",
              edit: function (e) {
                  mouseClick(e.nameField.item);
                  keyClick(Qt.Key_End);
                  keyClick(Qt.Key_Backspace);
              }, saved: [longName.substring(0, longName.length - 1), "1001"] },
            // Typing stops at the length the user cut the name down to.
            { tag: "long name shortened, then typed on", name: longName, number: "1001",
              edit: function (e) {
                  mouseClick(e.nameField.item);
                  keyClick(Qt.Key_End);
                  keyClick(Qt.Key_Backspace);
                  keyClick(Qt.Key_Backspace);
                  typeKeys("xyz");
              }, saved: [longName.substring(0, longName.length - 2), "1001"] },
            { tag: "typing past the limit", name: "Ann", number: "1001",
              edit: function (e) {
                  mouseClick(e.nameField.item);
                  keyClick(Qt.Key_End);
                  typeKeys(" Marie-Louise Fontaine");
              }, saved: ["Ann Marie-Louise Font", "1001"] }
        ];
    }

    function test_save_keeps_what_the_user_did_not_remove(data) {
        var id = addLocal("Friends", data.name, data.number, 21);
        list.openEntry(id);
        compare(pageStack.currentPage, entry);
        var problems = [];
        var shown = [entry.nameField.text, entry.numberField.text];
        if (shown[0] !== data.name || shown[1] !== data.number)
            problems.push("the form shows " + JSON.stringify(shown));
        // A text longer than its field shows from its start.
        [entry.nameField.item, entry.numberField.item].forEach(function (field) {
            var first = field.positionToRectangle(0).x;
            if (first < -0.5)
                problems.push("'" + field.text + "' shown from x " + Math.round(first) + ", its start out of view");
        });
        if (data.edit)
            data.edit(entry);
        mouseClick(Geo.find(entry, "saveButton"));
        compare(entry.infoBar.text, "<center>Save complete.</center>");
        var row = H.sql("SELECT name, e164 FROM contacts WHERE id = ?", [id])[0];
        if (row.name !== data.saved[0] || row.e164 !== data.saved[1])
            problems.push("the database holds " + JSON.stringify([row.name, row.e164]));
        compare(problems, [], "saved as " + JSON.stringify(data.saved));
        tryCompare(pageStack, "currentPage", list, 5000);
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
