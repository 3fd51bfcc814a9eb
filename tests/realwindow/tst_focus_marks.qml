import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo

// The real shell on the real call engine, against the fakes of the whole
// service: on every page the keyboard is put wherever a user can put it (as
// the page comes, a click on each text field, each combo box's list opened
// and closed with Escape, the pickers and a search in them that finds
// nothing, the contact search, every tab), and from there walked with Tab,
// Shift+Tab and Down until it stays or comes round again. Whatever holds
// the keyboard on the way shows that it has it, as the window is painted:
// the focus mark, on it and whole, covering no text; or, in a list, its
// current row lit; or, in the message text, its caret. A field's caret
// alone blinks and is gone half the time: the fields wear the mark. A list
// with no row to light never holds the keyboard.
ShellCase {
    id: test
    shotPrefix: "focusmarks"
    name: "FocusMarks"

    readonly property string dialled: "13912345678"

    // --- what the user sees ------------------------------------------------

    function windowRoot() { return Geo.rootOf(shell); }

    function keyboardHolder() { return shell.Window.activeFocusItem; }

    // Every item under `root` the test says yes to, in the order they lie
    // in the item tree.
    function collect(root, pred) {
        var out = [];
        function visit(item) {
            if (!item.visible)
                return;
            if (pred(item))
                out.push(item);
            for (var i = 0; i < item.children.length; ++i)
                visit(item.children[i]);
        }
        visit(root);
        return out;
    }

    // Clicked where it shows, without the shell case's check that nothing
    // covers it: the walk looks only at what then has the keyboard.
    function clickNamed(root, name, what) {
        var item = null;
        tryVerify(function () { item = shownNamed(root, name); return item !== null; }, 5000, what + " shown");
        mouseClick(item);
        return item;
    }

    // The pointer off whatever it clicked, so that no tooltip comes up.
    function rest() {
        mouseMove(shell, test.width - 3, test.height - 3);
    }

    // The QML type and name of an item, and the nearest named item it lies in.
    function nameOf(item) {
        if (!item)
            return "nothing";
        var s = String(item).replace(/\(.*$/, "").replace(/_QMLTYPE_\d+|_QML_\d+/, "");
        if (item.objectName)
            s += " '" + item.objectName + "'";
        for (var p = item.parent; p; p = p.parent) {
            if (p.objectName) {
                s += " in '" + p.objectName + "'";
                break;
            }
        }
        return s;
    }

    // --- what shows the keyboard -------------------------------------------

    function near(seen, want) {
        return Math.abs(seen.r - want.r) < 0.1 && Math.abs(seen.g - want.g) < 0.1 && Math.abs(seen.b - want.b) < 0.1;
    }

    function shownMarks() {
        return collect(windowRoot(), function (item) {
            return item.objectName === "focusMark" && shownInWindow(item);
        });
    }

    // Where the letters of every shown text under `control` are painted,
    // as far as the items that clip them let them show.
    function paintedTexts(control) {
        var root = windowRoot();
        return collect(control, function (item) {
            return "font" in item && "contentWidth" in item && typeof item.text === "string"
                    && item.text.trim() !== "" && Geo.effectivelyShown(item);
        }).map(function (t) {
            var r = Geo.intersect(Geo.paintedRect(t, root), Geo.visibleRect(t));
            if (t.clip)
                r = Geo.intersect(r, Geo.rectIn(t, root));
            return { item: t, rect: r };
        }).filter(function (t) { return t.rect.width > 0.5 && t.rect.height > 0.5; });
    }

    // "" when the mark stands on what holds the keyboard, whole, inside its
    // control, painted on all four sides and over no letter; else why not.
    function markProblem(mark, holder, image) {
        var root = windowRoot();
        var control = mark.parent;
        if (!Geo.isWithin(control, holder) && !Geo.isWithin(holder, control))
            return "the mark shows on " + nameOf(control) + ", not on " + nameOf(holder);
        var full = Geo.rectIn(mark, root);
        var seen = Geo.visibleRect(mark);
        if (seen.width < full.width - 0.5 || seen.height < full.height - 0.5)
            return "the mark on " + nameOf(control) + " is cut: " + Geo.describe(full) + " shows "
                    + Geo.describe(seen);
        if (!Geo.contains(Geo.rectIn(control, root), full))
            return "the mark spills past " + nameOf(control) + ": " + Geo.describe(full);
        var bw = mark.border.width;
        var sides = [["left", bw / 2, mark.height / 2], ["right", mark.width - bw / 2, mark.height / 2],
                     ["top", mark.width / 2, bw / 2], ["bottom", mark.width / 2, mark.height - bw / 2]];
        for (var i = 0; i < sides.length; ++i) {
            var at = mark.mapToItem(root, sides[i][1], sides[i][2]);
            var c = image.pixel(Math.floor(at.x), Math.floor(at.y));
            if (!near(c, mark.border.color))
                return "the mark on " + nameOf(control) + " not painted at its " + sides[i][0] + " side: "
                        + c + " for " + mark.border.color;
        }
        // Its frame, inside the edges of the control, leaves the letters be.
        var inner = { x: full.x + bw, y: full.y + bw, width: full.width - 2 * bw, height: full.height - 2 * bw };
        var texts = paintedTexts(control);
        for (var t = 0; t < texts.length; ++t) {
            var o = Geo.intersect(texts[t].rect, full);
            if (o.width <= 0.5 || o.height <= 0.5)
                continue;
            var out = Math.max(inner.x - o.x, o.x + o.width - inner.x - inner.width,
                               inner.y - o.y, o.y + o.height - inner.y - inner.height);
            if (out > 0.5)
                return "the mark on " + nameOf(control) + " covers the text '" + texts[t].item.text.substring(0, 30)
                        + "' at " + Geo.describe(o);
        }
        return "";
    }

    // The list view the item lies in (or is), or null.
    function viewOf(item) {
        for (var p = item; p; p = p.parent)
            if (typeof p.itemAtIndex === "function")
                return p;
        return null;
    }

    // How much of the row's middle line is painted in `color`.
    function share(image, row, color) {
        var seen = Geo.visibleRect(row);
        var y = Math.floor(seen.y + seen.height / 2);
        var n = 0, hit = 0;
        for (var x = Math.ceil(seen.x + 6); x < seen.x + seen.width - 6; x += 3) {
            ++n;
            if (near(image.pixel(x, y), color))
                ++hit;
        }
        return n > 0 ? hit / n : 0;
    }

    // "" when the row of `view` that holds the keyboard is lit: the view's
    // highlight, or a colour of the row's own, over a good part of it, and
    // another row shown beside it is not; else why not.
    function rowProblem(view, holder, image) {
        var row = null;
        for (var p = holder; p && p !== view; p = p.parent)
            if (p.parent === view.contentItem)
                row = p;
        if (!row)
            return nameOf(view) + " has the keyboard without a row to show it on";
        if (!shownInWindow(row))
            return "the row of " + nameOf(view) + " with the keyboard is out of sight";
        var colors = [];
        var h = view.highlightItem;
        if (h && "color" in h && Geo.effectivelyShown(h) && Geo.overlapping(h, row) !== "")
            colors.push(h.color);
        collect(row, function (item) {
            return item !== row && "color" in item && "radius" in item && item.color.a > 0
                    && item.width >= row.width * 0.8 && item.height >= row.height * 0.8;
        }).forEach(function (r) { colors.push(r.color); });
        if ("color" in row && "radius" in row && row.color.a > 0)
            colors.push(row.color);
        var other = null;
        for (var i = 0; i < view.contentItem.children.length && !other; ++i) {
            var o = view.contentItem.children[i];
            if (o !== row && o !== h && o.height > 0 && shownInWindow(o) && o.height === row.height)
                other = o;
        }
        for (var c = 0; c < colors.length; ++c) {
            if (share(image, row, colors[c]) >= 0.3 && (!other || share(image, other, colors[c]) < 0.3))
                return "";
        }
        return "the row of " + nameOf(view) + " with the keyboard is not lit (" + nameOf(holder) + ")";
    }

    // "" when whatever holds the keyboard now shows it, as the window is
    // painted; else what fails.
    function keyboardProblem() {
        var holder = keyboardHolder();
        var marks = shownMarks();
        // The window's own root: nothing holds it, and nothing may say so.
        if (!holder || !holder.parent)
            return marks.length === 0 ? "" : "a mark on " + nameOf(marks[0].parent) + " with the keyboard nowhere";
        var image = grabImage(shell);
        if (marks.length > 1)
            return marks.length + " marks at once: " + marks.map(function (m) { return nameOf(m.parent); }).join(", ");
        if (marks.length === 1)
            return markProblem(marks[0], holder, image);
        // A multi-line text shows its caret.
        if ("textDocument" in holder) {
            var c = holder.cursorRectangle;
            var at = holder.mapToItem(windowRoot(), c.x, c.y);
            if (holder.cursorVisible && Geo.effectivelyShown(holder)
                    && Geo.contains(Geo.visibleRect(holder), { x: at.x, y: at.y, width: 1, height: c.height }))
                return "";
            return nameOf(holder) + " has the keyboard and shows no caret";
        }
        if ("cursorPosition" in holder)
            return nameOf(holder) + " has the keyboard and shows only its blinking caret, no focus mark";
        var view = viewOf(holder);
        if (view)
            return rowProblem(view, holder, image);
        return nameOf(holder) + " has the keyboard and shows nothing";
    }

    property var problems: []
    // The names of the items that held the keyboard at a look, and of those
    // they lay in (a list's row may be gone by the end of the case).
    property var holders: []

    function look(where) {
        for (var p = keyboardHolder(); p; p = p.parent)
            if (p.objectName !== "" && holders.indexOf(p.objectName) < 0)
                holders.push(p.objectName);
        var why = keyboardProblem();
        if (why === "")
            return;
        if (problems.length < 4)
            keepScreenshot(where);
        problems.push(where + ": " + why);
    }

    // Looks at what holds the keyboard, then walks it with Tab and, from
    // the same start, with Shift+Tab and with Down (which leads from a field
    // into a list), looking at each holder on the way, until the keyboard
    // stays or comes to a holder seen before.
    function walkFrom(where) {
        var start = keyboardHolder();
        look(where);
        [{ key: Qt.Key_Tab, mod: Qt.NoModifier, name: "Tab" },
         { key: Qt.Key_Backtab, mod: Qt.ShiftModifier, name: "Shift+Tab" },
         { key: Qt.Key_Down, mod: Qt.NoModifier, name: "Down" }].forEach(function (k) {
            if (start && keyboardHolder() !== start)
                start.forceActiveFocus();
            var seen = [start];
            for (var i = 1; i <= 12; ++i) {
                var before = keyboardHolder();
                var text = before && typeof before.text === "string" ? before.text : null;
                keyClick(k.key, k.mod);
                var now = keyboardHolder();
                // The message text takes a Tab as a character.
                if (now === before && text !== null && now.text !== text)
                    now.text = text;
                if (now === before || seen.indexOf(now) >= 0)
                    return;
                seen.push(now);
                settle(now);
                look(where + ", " + k.name + " x" + i);
            }
        });
    }

    // --- the session -------------------------------------------------------

    // The page, reached as a user reaches it.
    function reach(name) {
        if (name === "loginPage" || name === "setupPage") {
            if (page().objectName === "setupPage")
                shell.switchPage("loginPage");
            if (loggedIn())
                shell.logout();
            waitForLoginPage();
            if (name === "setupPage") {
                clickNamed(shell, "settingsButton", "settings button");
                var entry = null;
                tryVerify(function () { entry = shownText(findNamed(shell, "pageMenu"), "Setup"); return entry; },
                          5000, "the Setup entry");
                mouseClick(entry);
                tryVerify(function () { return page().objectName === "setupPage" && !shell.pageStack.busy; }, 5000);
                settle(page());
            }
            return page();
        }
        if (!loggedIn()) {
            if (page().objectName === "setupPage")
                shell.switchPage("loginPage");
            waitForLoginPage();
            logIn();
        }
        if (name === "newContactPage") {
            var contacts = goTo("contactsPage");
            clickNamed(contacts, "addContactButton", "new contact button");
            tryVerify(function () { return page().objectName === "newContactPage" && !shell.pageStack.busy; }, 5000);
            settle(page());
            return page();
        }
        return goTo(name);
    }

    function initTestCase() {
        openShell();
        problems = [];
        holders = [];
        examine({ page: "loginPage" });
        firstStart = problems;
        firstStartMet = unmet(["userNameInput", "passwordField", "loginButton"]);
        logIn();
        // Rows for the pickers: contacts and a dialled number.
        var account = Support.getAccountIdByName(user);
        ["Lena One", "Lena Two", "Lena Three"].forEach(function (name, i) {
            Support.addContactLocal(1, account, "", "Friends", name, null, "1370000100" + i, "", -1);
        });
        Support.insertCalllogFor(user, "export1_96", "", dialled, 1, new Date().getTime() - 60000, 7);
        shell.callLogUpdated();
    }

    function cleanupTestCase() {
        if (shell) {
            shell.pageStack.clear();
            shell.destroy();
            shell = null;
        }
        wait(100);
    }

    function init() {
        problems = [];
        holders = [];
        mouseMove(shell, test.width - 3, test.height - 3);
    }

    // Whatever a case left open is closed, and its page left as it was.
    function cleanup() {
        ["dialPicker", "receiverPicker", "contactPicker"].forEach(function (name) {
            var picker = findNamed(shell, name);
            if (picker && picker.visible)
                picker.hide();
        });
        var p = page();
        if (p.objectName === "smsPage")
            p.reset();
        if (p.objectName === "callbackPage")
            p.destination.text = "";
        var search = findNamed(p, "contactSearch");
        if (search)
            search.current = "";
        if (p.objectName === "newContactPage") {
            clickNamed(p, "backButton", "Back");
            tryVerify(function () { return page().objectName === "contactsPage" && !shell.pageStack.busy; }, 5000);
        }
        if (loggedIn())
            goTo("dialPage");
        else
            reach("loginPage");
        mouseMove(shell, test.width - 3, test.height - 3);
    }

    // --- the pages ---------------------------------------------------------

    // The text fields of the page a user sees, top to bottom.
    function fieldsOf(p) {
        return collect(p, function (item) {
            // A field may stay transparent until it is clicked.
            return "cursorPosition" in item && "selectByMouse" in item && item.enabled
                    && item.parent && Geo.effectivelyShown(item.parent) && Geo.visibleRect(item).height > 0;
        }).sort(function (a, b) { return Geo.visibleRect(a).y - Geo.visibleRect(b).y; });
    }

    // The combo boxes of the page a user sees, top to bottom.
    function combosOf(p) {
        return collect(p, function (item) {
            return "dropDown" in item && "currentIndex" in item && shownInWindow(item);
        }).sort(function (a, b) { return Geo.visibleRect(a).y - Geo.visibleRect(b).y; });
    }

    // Each field clicked, each combo box's list opened and closed with
    // Escape (or its marker clicked with nothing to choose); the keyboard
    // looked at and walked from each.
    function sweep(p, where) {
        fieldsOf(p).forEach(function (field) {
            var seen = Geo.visibleRect(field);
            mouseClick(shell, seen.x + seen.width / 2, seen.y + seen.height / 2);
            rest();
            settle(field.parent);
            walkFrom(where + "a click on " + nameOf(field));
        });
        combosOf(p).forEach(function (combo) {
            var what = nameOf(combo);
            var list = combo.dropDown;
            // Its marker, 10 px from its right end.
            mouseClick(combo, combo.width - 14, combo.height / 2);
            rest();
            if (combo.model && combo.model.count > 0) {
                tryVerify(function () { return list.visible && list.opacity === 1; }, 5000, what + "'s list open");
                settle(keyboardHolder());
                look(where + what + "'s list open");
                keyClick(Qt.Key_Escape);
                tryVerify(function () { return !list.visible; }, 5000, what + "'s list closed");
                walkFrom(where + what + "'s list closed with Escape");
                return;
            }
            settle(keyboardHolder());
            look(where + what + "'s marker, nothing to choose");
            if (list.visible) {
                keyClick(Qt.Key_Escape);
                tryVerify(function () { return !list.visible; }, 5000, what + "'s empty list closed");
            }
            walkFrom(where + what + "'s marker clicked, nothing to choose");
        });
    }

    // A picker opened by the button: its search, one that finds nothing,
    // Return into its rows, Escape.
    function openPicker(p, name) {
        var before = keyboardHolder();
        clickNamed(p, name, name);
        rest();
        tryVerify(function () { return keyboardHolder() !== before; }, 5000,
                  "the keyboard in what " + name + " opened");
        var search = keyboardHolder();
        settle(search);
        walkFrom(name + " clicked");
        typeText("0000000");
        keyClick(Qt.Key_Return);
        look(name + " clicked, nothing found, Return");
        search.forceActiveFocus();
        for (var i = 0; i < 7; ++i)
            keyClick(Qt.Key_Backspace);
        // Return in a picker's search leads into its rows.
        keyClick(Qt.Key_Return);
        look(name + " clicked, Return");
        keyClick(Qt.Key_Escape);
        tryVerify(function () { return Geo.isWithin(keyboardHolder(), p); }, 5000,
                  "the keyboard back on the page after " + name);
        // Faded out whole: it lay over the page.
        tryVerify(function () { return !Geo.effectivelyShown(search); }, 5000, "what " + name + " opened gone");
        settle(keyboardHolder());
        walkFrom(name + " clicked, closed with Escape");
    }

    // The own numbers and signatures a user has stored, none (as on a new
    // account, whose pages start with empty lists) or two each.
    function storeNumbers(p, some) {
        Support.openDb().transaction(function (tx) { tx.executeSql("DELETE FROM callback"); });
        if (some) {
            Support.insertCallback(1, "13800000001");
            Support.insertCallback(1, "13800000002");
            Support.insertCallback(3, "Sig One");
            Support.insertCallback(3, "Sig Two");
        }
        [p.callerModel, p.signigtureModel].forEach(function (m) { if (m) m.clear(); });
        p.reloadModel();
    }

    // The page as a user reaches it, everything on it that can take the
    // keyboard given it, and each holder looked at; the problems found are
    // left in `problems`.
    function examine(data) {
        var p = reach(data.page);
        if (data.stored !== undefined)
            storeNumbers(p, data.stored);
        walkFrom("as the page comes");
        sweep(p, "");
        (data.opens || []).forEach(function (name) { openPicker(p, name); });
        if (data.search) {
            // The contacts stored for the case, in their groups.
            p.reloadModel();
            var search = findNamed(p, "contactSearch");
            mouseClick(search);
            rest();
            typeText(data.search);
            tryVerify(function () { return search.list.visible && search.list.opacity === 1; }, 5000, "the results");
            look("'" + data.search + "' typed in the search");
            keyClick(Qt.Key_Down);
            look("Down into the results");
            keyClick(Qt.Key_Return);
            tryVerify(function () { var f = keyboardHolder(); return f && f.objectName === "contactRow"; }, 5000,
                      "the chosen contact's row has the keyboard");
            // The results faded out whole, the row scrolled into its place.
            tryVerify(function () { return !search.list.visible; }, 5000, "the results gone");
            settle(keyboardHolder());
            walkFrom("a result chosen with Return");
        }
        if (data.tabs) {
            var header = findNamed(findNamed(p, data.tabs), "tabHeader");
            var tabs = [];
            for (var i = 0; i < header.children.length; ++i)
                if (header.children[i].objectName === "tab")
                    tabs.push(header.children[i]);
            for (var t = 1; t < tabs.length; ++t) {
                mouseClick(tabs[t]);
                rest();
                settle(p);
                walkFrom("tab " + (t + 1) + " clicked");
                sweep(p, "tab " + (t + 1) + ": ");
            }
            mouseClick(tabs[0]);
        }
    }

    // The log-in page at the program's first start, before any account is
    // saved: looked at in initTestCase, before the log-in.
    property var firstStart: []
    property var firstStartMet: []

    function test_a_first_start() {
        compare(firstStartMet, [], "held the keyboard at the first start");
        compare(firstStart, [], "log-in page at the first start: what has the keyboard shows it");
    }

    // The names of `names` that no holder of the keyboard had, nor lay in.
    function unmet(names) {
        return names.filter(function (name) { return holders.indexOf(name) < 0; });
    }

    // Each page as a user reaches it; `opens`: the buttons that open a
    // picker over it; `search`: a contact search typed; `tabs`: its tab
    // widget, whose every tab is looked at too; `stored`: whether own
    // numbers and signatures are stored; `meets`: what must have held the
    // keyboard on the way (the pages without are those where nothing takes
    // it), so that a sweep that reaches nothing cannot pass.
    function test_what_has_the_keyboard_shows_it_data() {
        var picker = ["pickerSearch", "pickerList"];
        return [
            { tag: "dial pad", page: "dialPage", opens: ["addressBookButton", "historyButton"],
              meets: ["dialPage"].concat(picker) },
            { tag: "history", page: "callHistoryPage", tabs: "historyTabs", meets: [] },
            { tag: "contacts", page: "contactsPage", search: "Lena",
              meets: ["contactSearch", "resultView", "contactRow"] },
            { tag: "contact entry", page: "newContactPage",
              meets: ["nameInput", "numberInput", "groupCombo", "avatarCombo", "choices"] },
            { tag: "call-back, no own number stored", page: "callbackPage", stored: false,
              meets: ["callerCombo", "destinationField"] },
            { tag: "call-back", page: "callbackPage", stored: true, opens: ["addressBookButton", "historyButton"],
              meets: ["callerCombo", "choices", "destinationField"].concat(picker) },
            { tag: "SMS, no signature stored", page: "smsPage", stored: false,
              meets: ["receiverField", "contentEdit", "signatureCombo"] },
            { tag: "SMS", page: "smsPage", stored: true, opens: ["addReceiverButton"], tabs: "smsTabs",
              meets: ["receiverField", "contentEdit", "signatureCombo", "choices"].concat(picker) },
            { tag: "news", page: "newsPage", meets: [] },
            { tag: "log-in", page: "loginPage", meets: ["userNameInput", "passwordField", "loginButton", "choices"] },
            { tag: "setup", page: "setupPage", meets: ["choices"] },
        ];
    }

    function test_what_has_the_keyboard_shows_it(data) {
        examine(data);
        compare(unmet(data.meets), [], data.tag + ": held the keyboard on the way");
        compare(problems, [], data.tag + ": what has the keyboard shows it");
    }

    function test_down_in_the_receivers_beside_a_closed_picker_data() {
        return [
            { tag: "picker opened, closed with Escape", search: "", close: "Escape" },
            { tag: "a search that lists rows, closed with Escape", search: "1370", close: "Escape" },
            { tag: "picker opened, closed by a click beside it", search: "", close: "click" },
            { tag: "Down while the picker fades out", search: "", close: "Escape", fading: true },
        ];
    }

    // The receivers' picker keeps the rows it listed once closed: Down in
    // the receivers field then leads nowhere out of sight, and the digits
    // typed after it land in the field.
    function test_down_in_the_receivers_beside_a_closed_picker(data) {
        var p = reach("smsPage");
        var field = findNamed(p, "receiverField");
        var picker = findNamed(shell, "receiverPicker");
        mouseClick(field);
        rest();
        tryVerify(function () { return Geo.isWithin(keyboardHolder(), field); }, 5000,
                  "the receivers field has the keyboard");
        var typed = field.current;
        clickNamed(p, "addReceiverButton", "the add-receiver button");
        rest();
        tryVerify(function () { return picker.visible && picker.opacity === 1 && picker.search.activeFocus; }, 5000,
                  "the picker open with the keyboard in its search");
        typeText(data.search);
        tryVerify(function () {
            var rows = picker.model;
            if (rows.count === 0)
                return false;
            for (var i = 0; i < rows.count; ++i)
                if (rows.get(i).e164.indexOf(data.search) < 0)
                    return false;
            return true;
        }, 5000, "rows found for '" + data.search + "'");
        if (data.close === "Escape") {
            keyClick(Qt.Key_Escape);
        } else {
            var surface = Geo.rectIn(picker.surface, windowRoot());
            var x = test.width / 2, y = test.height - 30;
            verify(!Geo.contains(surface, { x: x, y: y, width: 0, height: 0 }), "a point beside the picker");
            mouseClick(shell, x, y);
        }
        if (data.fading)
            verify(picker.visible && !picker.enabled, "the picker fading out");
        else
            tryVerify(function () { return !picker.visible; }, 5000, "the picker closed");
        verify(picker.list.count > 0, "rows in the closed picker");
        verify(Geo.isWithin(keyboardHolder(), field), "the keyboard back in the receivers field, not in "
               + nameOf(keyboardHolder()));
        keyClick(Qt.Key_Down);
        typeText("555");
        verify(Geo.isWithin(keyboardHolder(), field), "the keyboard after Down in " + nameOf(keyboardHolder()));
        compare(field.current, typed + "555", "the receivers after Down and 555");
        tryVerify(function () { return !picker.visible; }, 5000, "the picker gone");
    }
}
