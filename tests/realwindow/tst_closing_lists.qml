import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo

// The real shell on the real call engine, against the fakes of the whole
// service: every drop-down, picker and menu of the pages, and a box, opened
// as a user opens it and closed as a user closes it (Escape, a click outside,
// its marker again, a choice); then, while it still fades out, a click where
// it showed a row. What fades out takes no click: nothing it would have chosen
// is chosen, and the click goes to what the user sees beneath it.
ShellCase {
    id: test
    shotPrefix: "closing"
    name: "ClosingLists"

    readonly property string otherAccount: "13600002222"

    // --- what the user sees ------------------------------------------------

    // The first list view under `root`.
    function findView(root) {
        if (typeof root.itemAtIndex === "function")
            return root;
        for (var i = 0; i < root.children.length; ++i) {
            var hit = findView(root.children[i]);
            if (hit)
                return hit;
        }
        return null;
    }

    // The middle of an item, in the window.
    function middle(item) {
        return item.mapToItem(shell, item.width / 2, item.height / 2);
    }

    // The middle of a list's row, in the window.
    function rowPoint(view, index) {
        var row = null;
        tryVerify(function () { row = view.itemAtIndex(index); return row !== null; }, 3000, "row " + index);
        return middle(row);
    }

    // --- the session -------------------------------------------------------

    function logOut() {
        shell.logout();
        waitForLoginPage();
    }

    function initTestCase() {
        openShell();
        logIn();
        // Rows for every list: contacts, own numbers, signatures.
        var account = Support.getAccountIdByName(user);
        ["Lena One", "Lena Two", "Lena Three"].forEach(function (name, i) {
            Support.addContactLocal(1, account, "", "", name, null, "1370000100" + i, "", -1);
        });
        Support.insertCallback(1, "13800000001");
        Support.insertCallback(1, "13800000002");
        Support.insertCallback(3, "Sig One");
        Support.insertCallback(3, "Sig Two");
    }

    function cleanupTestCase() {
        if (shell) {
            shell.pageStack.clear();
            shell.destroy();
            shell = null;
        }
        wait(100);
    }

    // Each case starts logged in, on the dial page, with nothing open.
    function init() {
        if (page().objectName === "setupPage")
            shell.switchPage("loginPage");
        if (page().objectName === "loginPage") {
            waitForLoginPage();
            logIn();
        }
        // A confirmation a case may have brought up.
        var confirm = page().confirmDialog;
        if (confirm && confirm.status !== 3 /* closed */) {
            tryVerify(function () { return confirm.status === 1 || confirm.status === 3; }, 5000);
            if (confirm.status === 1)
                confirm.reject();
            tryVerify(function () { return confirm.status === 3 && confirm.__fader.alpha === 0; }, 5000,
                      "confirmation closed");
        }
        if (page().objectName !== "dialPage")
            goTo("dialPage");
        page().zkDialPage.numPad.entry.clear();
        mouseMove(shell, test.width - 3, test.height - 3);
    }

    // --- the lists ---------------------------------------------------------

    // A new contact's entry page, from the contacts page.
    function entryPage() {
        if (page().objectName !== "newContactPage") {
            var p = goTo("contactsPage");
            clickNamed(p, "addContactButton", "new contact button");
            tryVerify(function () { return page().objectName === "newContactPage" && !shell.pageStack.busy; }, 5000);
            settle(page());
        }
        return page();
    }

    function leaveEntry() {
        if (page().objectName !== "newContactPage")
            return;
        clickNamed(page(), "backButton", "Back");
        tryVerify(function () { return page().objectName === "contactsPage" && !shell.pageStack.busy; }, 5000);
    }

    // A combo box whose list a marker opens, lifted over the page.
    function dropDownOf(combo, extra) {
        var c = {
            host: function () { return combo.dropDown; },
            view: function () { return findView(combo.dropDown.__helper); },
            open: function () { clickNamed(combo, "marker", combo.objectName + " marker"); },
            marker: function () { clickNamed(combo, "marker", combo.objectName + " marker"); },
            value: function () { return String(combo.current); },
            // Where the keys go once the list is closing: the box, never the
            // rows on their way out.
            keyboard: function () { return combo.activeFocus; },
        };
        for (var k in extra)
            c[k] = extra[k];
        return c;
    }

    // A picker on a fog, opened by a button beside the field it serves.
    function pickerOf(picker, button, value) {
        return {
            host: function () { return picker; },
            view: function () { return picker.list; },
            surface: function () { return picker.surface; },
            choose: 0,
            spot: 1,
            open: function () {
                mouseClick(button);
                tryVerify(function () { return picker.visible && picker.list.count >= 3; }, 5000, "the picker's rows");
            },
            value: value,
        };
    }

    // Each list on its page (gone to here): how the user brings it up
    // (`open`), what fades out (`host`), the rows (`view`) and which of them a
    // choice takes (`choose`) or lies under the click during the fade
    // (`spot`, a row index or a point), a reading of what a choice changes
    // (`value`), and what the click during the fade reaches beneath
    // (`beneath`).
    function listCase(name) {
        var p, pad, combo;
        switch (name) {
        case "group":
            p = entryPage();
            combo = findNamed(p, "groupCombo");
            var avatar = findNamed(p, "avatarCombo");
            return dropDownOf(combo, {
                choose: 0,
                // The Avatar box's marker lies under the group list's second row.
                spot: function () { return middle(findNamed(avatar, "marker")); },
                spotRow: 1,
                beneath: function () {
                    tryCompare(avatar.dropDown, "state", "shown", 3000, "the avatar list opened by the click");
                    clickNamed(avatar, "marker", "avatar marker");
                    tryCompare(avatar.dropDown, "opacity", 0, 3000);
                },
                after: leaveEntry,
            });
        case "avatar":
            p = entryPage();
            combo = findNamed(p, "avatarCombo");
            return dropDownOf(combo, { choose: 1, spot: 2, after: leaveEntry });
        case "search":
            p = goTo("contactsPage");
            var search = findNamed(p, "contactSearch");
            return {
                host: function () { return search.list; },
                view: function () { return findView(search.list.__helper); },
                open: function () {
                    mouseClick(search);
                    search.current = "";
                    typeText("Lena");
                    tryVerify(function () { return search.list.state === "shown"; }, 3000, "the results");
                },
                spot: 1,
                value: function () { return search.current; },
                keyboard: function () { return search.activeFocus; },
                after: function () { search.current = ""; },
            };
        case "dial picker":
            pad = page().zkDialPage.numPad;
            // The contacts' numbers in the entry: a click beneath the picker
            // types on the pad.
            var d = pickerOf(pad.picker, findNamed(pad.entry, "addressBookButton"), function () {
                var rows = pad.picker.model, found = [];
                for (var i = 0; i < rows.count; ++i)
                    if (pad.dialNumber.indexOf(rows.get(i).e164) >= 0)
                        found.push(rows.get(i).e164);
                return found.join(",");
            });
            d.beneathBefore = function () { return pad.dialNumber.replace("Enter Number", ""); };
            d.beneath = function (before) {
                tryVerify(function () { return pad.dialNumber.length === before.length + 1; }, 3000,
                          "a key of the pad beneath the picker clicked: " + pad.dialNumber);
            };
            return d;
        case "call-back picker":
            p = goTo("callbackPage");
            p.destination.text = "";
            return pickerOf(p.picker, findNamed(p.destination, "addressBookButton"),
                            function () { return p.destination.text; });
        case "own numbers":
            p = goTo("callbackPage");
            p.reloadModel();
            return dropDownOf(p.caller, { choose: 0, spot: 1 });
        case "receivers":
            p = goTo("smsPage");
            p.receivers.current = "";
            var r = pickerOf(p.picker, findNamed(p, "addReceiverButton"), function () { return p.receivers.current; });
            // A row's tick box, which adds its number to the receivers.
            r.spot = function () { return middle(findNamed(p.picker.list.itemAtIndex(1), "pickerRowCheck")); };
            return r;
        case "signature":
            p = goTo("smsPage");
            p.reloadModel();
            return dropDownOf(p.signature, { choose: 0, spot: 1 });
        case "page menu":
            var menu = findNamed(shell, "pageMenu");
            return {
                host: function () { return menu; },
                surface: function () { return findNamed(menu, "menuBody"); },
                open: function () {
                    clickNamed(shell, "settingsButton", "settings button");
                    tryVerify(function () { return shownNamed(menu, "menuBody") !== null; }, 5000, "the page menu");
                },
                spot: function () { return middle(shownText(menu, "Logout")); },
                // Logout asks for a confirmation.
                value: function () { return page().objectName + " " + page().confirmDialog.status; },
            };
        case "recording prompt":
            var prompt = page().zkDialPage.recordingPrompt;
            return {
                host: function () { return prompt; },
                // As after a recorded call.
                open: function () { prompt.show(); },
                button: function (name) { return findNamed(prompt, name); },
                spot: function () { return middle(findNamed(prompt, "acceptButton")); },
                // OK opens the dialog that saves the recording.
                value: function () {
                    return mainWindow.recorder.calls.filter(function (c) {
                        return c.indexOf("setSaveFileDialog") === 0; }).length;
                },
            };
        case "network":
            logOut();
            clickNamed(shell, "settingsButton", "settings button");
            var entry = null;
            tryVerify(function () { entry = shownText(findNamed(shell, "pageMenu"), "Setup"); return entry; }, 5000);
            mouseClick(entry);
            tryVerify(function () { return page().objectName === "setupPage" && !shell.pageStack.busy; }, 5000);
            settle(page());
            // The setup page's boxes top to bottom: input, output, network, language.
            var boxes = [];
            for (var i = 0; i < page().children.length; ++i)
                if ("selectedValue" in page().children[i])
                    boxes.push(page().children[i]);
            boxes.sort(function (a, b) { return a.y - b.y; });
            combo = boxes[2];
            return {
                host: function () { return combo.dropDown; },
                view: function () { return findView(combo.dropDown); },
                open: function () { mouseClick(combo, combo.width - 14, combo.height / 2); },
                value: function () { return combo.current + " " + combo.selectedValue; },
                spot: 1,
                after: function () { shell.switchPage("loginPage"); },
            };
        case "accounts":
            if (!Support.accountExists(otherAccount))
                Support.addAccount(otherAccount, "", false, false, false, "");
            logOut();
            combo = page().usernameBox;
            return {
                host: function () { return combo.dropDown; },
                view: function () { return findView(combo.dropDown); },
                open: function () { mouseClick(combo, combo.width - 14, combo.height / 2); },
                value: function () { return combo.current; },
                spot: 1,
                after: function () {
                    var rs = Support.getAccounts();
                    for (var i = 0; i < rs.rows.length; ++i)
                        if (String(rs.rows.item(i).username) === otherAccount)
                            Support.deleteAccount(rs.rows.item(i).id);
                },
            };
        }
        fail("no such list: " + name);
    }

    function test_closing_list_takes_no_click_data() {
        return [
            { tag: "group of a contact, Escape, then the Avatar marker", list: "group", close: "Escape" },
            { tag: "group of a contact, its marker again", list: "group", close: "marker" },
            { tag: "group of a contact, a group chosen", list: "group", close: "choose" },
            { tag: "avatar of a contact, Escape", list: "avatar", close: "Escape" },
            { tag: "avatar of a contact, an avatar chosen", list: "avatar", close: "choose" },
            { tag: "contact search results, Escape", list: "search", close: "Escape" },
            { tag: "dial pad's picker, Escape", list: "dial picker", close: "Escape" },
            { tag: "dial pad's picker, a click outside", list: "dial picker", close: "outside" },
            { tag: "dial pad's picker, a contact chosen", list: "dial picker", close: "choose" },
            { tag: "call-back picker, a click outside", list: "call-back picker", close: "outside" },
            { tag: "call-back own numbers, Escape", list: "own numbers", close: "Escape" },
            { tag: "SMS receivers, Escape, then a tick box", list: "receivers", close: "Escape" },
            { tag: "SMS signatures, a signature chosen", list: "signature", close: "choose" },
            { tag: "page menu, Escape, then Logout", list: "page menu", close: "Escape" },
            { tag: "page menu, a click outside, then Logout", list: "page menu", close: "outside" },
            { tag: "recording prompt, Escape, then OK", list: "recording prompt", close: "Escape" },
            { tag: "recording prompt, Cancel, then OK", list: "recording prompt", close: "cancelButton" },
            { tag: "recording prompt, OK, then OK again", list: "recording prompt", close: "acceptButton" },
            { tag: "setup page's network, Escape", list: "network", close: "Escape" },
            { tag: "log-in accounts, Escape", list: "accounts", close: "Escape" },
        ];
    }

    // A point of the window away from the list, where its fog takes the
    // click.
    function outsidePoint(surface) {
        var seen = Geo.visibleRect(surface);
        return seen.y + seen.height / 2 > test.height / 2 ? Qt.point(test.width / 2, 100)
                                                          : Qt.point(test.width / 2, test.height - 100);
    }

    // Opens the list, closes it as the case says and, while it fades out,
    // clicks where it showed a row: what the list would choose stays as it
    // was. The click must come while the list is seen fading (its opacity
    // between 0 and 1): a machine too slow to click before the fade has ended
    // gets another try, a bounded number of times.
    function test_closing_list_takes_no_click(data) {
        var c = listCase(data.list);
        try {
            for (var attempt = 1; attempt <= 5; ++attempt) {
                c.open();
                var host = c.host();
                tryVerify(function () { return host.visible && host.opacity === 1; }, 5000, "the list open");
                settle(c.view ? c.view() : host);
                var spot = typeof c.spot === "function" ? c.spot() : rowPoint(c.view(), c.spot);
                if (c.spotRow !== undefined) {
                    // Where the list shows that row.
                    var row = c.view().itemAtIndex(c.spotRow);
                    var r = Geo.rectIn(row, Geo.rootOf(row));
                    verify(spot.x >= r.x && spot.x < r.x + r.width && spot.y >= r.y && spot.y < r.y + r.height,
                           "the spot on row " + c.spotRow + ": " + Geo.describe(r));
                }
                if (data.close === "Escape") {
                    keyClick(Qt.Key_Escape);
                } else if (data.close === "marker") {
                    c.marker();
                } else if (data.close === "outside") {
                    var o = outsidePoint(c.surface());
                    mouseClick(shell, o.x, o.y);
                } else if (data.close === "choose") {
                    var chosen = rowPoint(c.view(), c.choose);
                    mouseClick(shell, chosen.x, chosen.y);
                } else {
                    mouseClick(c.button(data.close));
                }
                var expected = c.value();
                if (c.keyboard)
                    verify(c.keyboard(), "the keyboard back in the box as the list closes");
                tryVerify(function () { return host.opacity < 1; }, 3000, "the list fading out");
                var opacity = host.opacity;
                if (opacity <= 0) {
                    console.log("the fade was over before the click; again:", data.tag);
                    continue;
                }
                var beneath = c.beneathBefore ? c.beneathBefore() : null;
                mouseClick(shell, spot.x, spot.y);
                compare(c.value(), expected, "what the list chooses, chosen by a click while it faded out (opacity "
                        + opacity.toFixed(2) + ")");
                if (c.beneath)
                    c.beneath(beneath);
                tryVerify(function () { return !host.visible || host.opacity === 0; }, 3000, "the list gone");
                return;
            }
            fail("the list was never seen fading out at the click in 5 tries");
        } finally {
            var h = c.host();
            if (h.visible) {
                if (typeof h.hide === "function")
                    h.hide();
                else
                    h.state = "";
            }
            // Gone whole, so that it takes nothing of the next case.
            tryVerify(function () { return !h.visible; }, 3000, "the list closed");
            if (c.after)
                c.after();
        }
    }
}
