import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider"
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "../qmlrunner/geometry.js" as Geo
import ZkNative 1.0 as Native

// The log-in page against the recording engine, the fake web service and
// the real accounts table.
Item {
    id: root
    width: 260
    height: 570

    readonly property string user: "13800138000"
    readonly property string secret: "secret"

    FakeShell { id: window }

    Component { id: callHistoryPageComponent; Item { objectName: "callHistoryPage" } }
    Component { id: contactsPageComponent; Item { objectName: "contactsPage" } }
    Component { id: callbackPageComponent; Item { objectName: "callbackPage" } }
    Component { id: smsPageComponent; Item { objectName: "smsPage" } }
    Component { id: newsPageComponent; Item { objectName: "newsPage" } }
    Component { id: dialPageComponent; Item { objectName: "dialPage" } }
    Component { id: contactEntryComponent; Item { objectName: "newContactPage" } }
    Component { id: setupPageComponent; Item { objectName: "setupPage" } }

    Component {
        id: loginComponent
        ZkLoginPage { width: root.width; height: root.height; visible: true }
    }

    TestCase {
        id: tc
        name: "login"
        when: windowShown

        property var page: null

        function clearAccounts() {
            var rs = Support.getAccounts();
            for (var i = 0; i < rs.rows.length; ++i)
                Support.deleteAccount(rs.rows.item(i).id);
        }

        function accountRows() {
            var rs = Support.getAccounts();
            var out = [];
            for (var i = 0; i < rs.rows.length; ++i)
                out.push(rs.rows.item(i));
            return out;
        }

        function makePage() {
            page = loginComponent.createObject(root);
            verify(page !== null);
            tryCompare(page, "state", "first");
            return page;
        }

        function init() {
            Support.iniConfigData(true);
            Support.updateConfigValue("network", "1");
            clearAccounts();
            window.clearCalls();
            window.currentUser = "";
            window.sessionPassword = "";
            window.personalUrl = "";
            window.freedaytooltip.tooltipText = "";
            Dialer.clearCalls();
            mainWindow.recorder.clearCalls();
        }

        function cleanup() {
            if (page)
                page.destroy();
            page = null;
        }

        // The header requests that follow a web log-in answer into this
        // page's script instance: let them land before the page goes.
        function waitHeaders() {
            tryVerify(function () { return window.freedaytooltip.tooltipText !== "" && window.personalUrl !== ""; },
                      30000, "header requests answered");
        }

        function loginCalls() {
            return Dialer.calls.filter(function (c) { return c.indexOf("login(") === 0; });
        }

        function test_empty_form_never_logs_in_by_itself() {
            makePage();
            compare(page.accountsModel.count, 0);
            compare(page.usernameBox.current, "");
            compare(page.passwordField.text, "");
            verify(!page.autoLoginBox.isChecked);
            page.activated();
            verify(!page.autoLoginTimer.running);
            compare(page.statusText.visible, false);
        }

        function test_newest_account_fills_the_form() {
            Support.addAccount("1001", "pw1", false, false, false, "");
            wait(5);
            Support.addAccount("1002", "pw2", true, true, false, "");
            makePage();
            compare(page.accountsModel.count, 2);
            compare(page.accountsModel.get(0).content, "1002");
            compare(page.accountsModel.get(0).password, "pw2");
            compare(page.accountsModel.get(1).password, "");
            compare(page.usernameBox.current, "1002");
            compare(page.passwordField.text, "pw2");
            verify(page.savePasswordBox.isChecked);
            verify(page.encryptBox.isChecked);
            verify(!page.autoLoginBox.isChecked);
        }

        // The web log-in passes the Encrypt choice on to the engine.
        function test_login_passes_encrypt_to_the_engine_data() {
            return [{ tag: "encrypt on", encrypt: true }, { tag: "encrypt off", encrypt: false }];
        }
        function test_login_passes_encrypt_to_the_engine(d) {
            makePage();
            page.usernameBox.current = user;
            page.passwordField.text = secret;
            page.encryptBox.isChecked = d.encrypt;
            page.doLogin();
            compare(page.state, "");
            tryCompare(page.statusText, "visible", true, 5000);
            verify(page.spinner.visible);
            verify(page.cancelButton.visible);
            tryVerify(function () { return loginCalls().length === 1; }, 30000, "engine log-in");
            compare(loginCalls()[0], "login(" + user + ",******,1," + d.encrypt + ")");
            waitHeaders();
        }

        // The first activation in a run of the program logs in by itself;
        // the page is made again after log-outs and Cancel, and those
        // activations leave it to the user.
        function test_auto_login_after_activation() {
            Support.addAccount(user, secret, true, false, true, "");
            Native.AutoLogin.pending = true;
            makePage();
            verify(page.autoLoginBox.isChecked);
            compare(page.passwordField.text, secret);
            page.activated();
            verify(page.autoLoginTimer.running);
            tryVerify(function () { return loginCalls().length === 1; }, 30000, "auto log-in");
            waitHeaders();
            page.destroy();
            makePage();
            page.activated();
            verify(!page.autoLoginTimer.running, "a later page does not log in by itself");
        }

        function test_unchecking_auto_login_stops_the_timer_and_is_saved() {
            Support.addAccount(user, secret, true, false, true, "");
            Native.AutoLogin.pending = true;
            makePage();
            page.activated();
            verify(page.autoLoginTimer.running);
            page.autoLoginBox.isChecked = false;
            verify(!page.autoLoginTimer.running);
            compare(accountRows()[0].autologin, "false", "saved at once");
            compare(page.accountsModel.get(0).autologin, "false");
            page.destroy();
            Native.AutoLogin.pending = true;
            makePage();
            verify(!page.autoLoginBox.isChecked);
            page.activated();
            verify(!page.autoLoginTimer.running);
        }

        // The password reaches the table only when Save Password is chosen.
        function test_success_stores_the_account_data() {
            return [
                { tag: "password saved", save: true, stored: "pw-9" },
                { tag: "password not saved", save: false, stored: "" }
            ];
        }
        function test_success_stores_the_account(d) {
            makePage();
            page.usernameBox.current = "2001";
            page.passwordField.text = "pw-9";
            page.savePasswordBox.isChecked = d.save;
            page.autoLoginBox.isChecked = true;
            CallManager.emitRegStateChanged(200);
            compare(page.statusText.text, "Login Successful");
            compare(window.currentUser, "2001");
            compare(window.sessionPassword, "pw-9");
            compare(window.labelTitleText, "2001");
            compare(window.callsOf("changeBackground").length, 1);
            var rows = accountRows();
            compare(rows.length, 1);
            compare(rows[0].username, "2001");
            compare(rows[0].data, d.stored);
            compare(String(rows[0].savepwd), String(d.save));
            compare(String(rows[0].autologin), "true");
            var raw = Support.getAccountRsByName("2001");
            verify(String(raw.rows.item(0).data).indexOf("pw-9") < 0, "no clear password in the table");

            // A second success updates the row instead of adding one.
            page.passwordField.text = "pw-10";
            CallManager.emitRegStateChanged(200);
            rows = accountRows();
            compare(rows.length, 1);
            compare(rows[0].data, d.save ? "pw-10" : "");
        }

        function test_success_switches_to_the_logged_in_pages() {
            makePage();
            page.usernameBox.current = "2002";
            CallManager.emitRegStateChanged(200);
            tryVerify(function () { return window.callsOf("switchPage").length === 1; }, 5000);
            var book = window.callsOf("switchBook");
            compare(book.length, 1);
            verify(book[0].args[0] === callHistoryPageComponent);
            var added = window.callsOf("addPage");
            compare(added.length, 1);
            var list = added[0].args[0];
            compare(list.length, 6);
            verify(list[0] === contactsPageComponent);
            verify(list[4] === dialPageComponent);
            verify(list[5] === contactEntryComponent);
            compare(window.callsOf("switchPage")[0].args[0], "dialPage");
        }

        function test_refused_and_timed_out_data() {
            return [
                { tag: "401", code: 401, text: "Authentication failed, or account has logged in.", restart: false },
                { tag: "408", code: 408, text: "Request Timout", restart: true },
                { tag: "other code", code: 503, text: "Logging In", restart: false }
            ];
        }
        function test_refused_and_timed_out(d) {
            Support.updateConfigValue("network", "7"); // keeps the chain from reaching the engine
            makePage();
            page.usernameBox.current = user;
            page.passwordField.text = "wrong";
            page.doLogin();
            tryCompare(page.statusText, "visible", true, 5000);
            tryVerify(function () { return page.statusText.text !== "Logging In"; }, 30000, "web refusal shown");
            page.statusText.text = "Logging In";
            CallManager.emitRegStateChanged(d.code);
            compare(page.statusText.text, d.text);
            compare(page.spinner.visible, d.code === 503);
            compare(page.restartButton.visible, d.restart);
            compare(window.currentUser, "");
            compare(accountRows().length, 0);
        }

        function test_restart_cycles_the_sip_port() {
            Support.updateConfigValue("network", "7");
            Support.updateConfigValue("capture_dev", "2");
            makePage();
            var ports = [];
            for (var i = 0; i < 31; ++i) {
                page.restartButton.visible = true;
                page.restart();
                verify(!page.restartButton.visible);
            }
            var restarts = Dialer.calls.filter(function (c) { return c.indexOf("app_restart(") === 0; });
            compare(restarts.length, 31);
            compare(restarts[0], "app_restart(5061,2,-1)");
            compare(restarts[4], "app_restart(5065,2,-1)");
            compare(restarts[29], "app_restart(5090,2,-1)");
            compare(restarts[30], "app_restart(5061,2,-1)");
        }

        function test_cancel_returns_to_the_form() {
            Support.updateConfigValue("network", "7");
            makePage();
            page.usernameBox.current = user;
            page.doLogin();
            tryCompare(page.cancelButton, "visible", true, 5000);
            tryVerify(function () { return page.statusText.text !== "Logging In"; }, 30000, "web refusal shown");
            page.cancelLogin();
            compare(page.state, "first");
            verify(!page.cancelButton.visible);
            verify(!page.statusText.visible);
            verify(!page.spinner.visible);
            compare(window.callsOf("logout").length, 1);
        }

        function test_picking_an_account() {
            Support.addAccount("3001", "keep", true, false, true, "");
            wait(5);
            Support.addAccount("3002", "gone", false, false, false, "");
            makePage();
            page.encryptBox.isChecked = true;
            page.passwordField.text = "typed";
            page.usernameBox.currentIndex = 1;
            page.selectAccount(1);
            compare(page.usernameBox.current, "3001");
            compare(page.passwordField.text, "keep");
            verify(page.autoLoginBox.isChecked);
            verify(page.encryptBox.isChecked, "Encrypt keeps its state");
            page.selectAccount(0);
            compare(page.usernameBox.current, "3002");
            compare(page.passwordField.text, "", "a row without a saved password empties the field");
            verify(!page.autoLoginBox.isChecked);
        }

        // Enter on the drop-down's current row picks it and fills the form.
        function test_picking_from_the_drop_down() {
            Support.addAccount("5001", "first", true, false, false, "");
            wait(5);
            Support.addAccount("5002", "", false, false, false, "");
            makePage();
            var combo = page.usernameBox;
            combo.open();
            tryCompare(combo.dropDown, "visible", true);
            compare(combo.currentIndex, 0);
            keyClick(Qt.Key_Down);
            compare(combo.currentIndex, 1);
            keyClick(Qt.Key_Return);
            compare(combo.current, "5001");
            compare(combo.selectedIndex, 1);
            compare(page.passwordField.text, "first");
            verify(page.savePasswordBox.isChecked);
            tryCompare(combo.dropDown, "visible", false);
            // Reopening starts on the row picked last.
            combo.open();
            compare(combo.currentIndex, 1);
            keyClick(Qt.Key_Escape);
            tryCompare(combo.dropDown, "visible", false);
        }

        // The drop-down's rows show each user name (the phone number) whole,
        // between the row's icon and its delete icon: accounts that differ
        // in their last digits read apart.
        function test_drop_down_rows_show_whole_user_names_data() {
            return [
                { tag: "11 digits", names: ["13800138000", "13800138001"], readable: true },
                { tag: "15-digit E.164 with 00", names: ["00861380013800012", "00861380013800013"], readable: false },
            ];
        }

        function test_drop_down_rows_show_whole_user_names(data) {
            for (var i = 0; i < data.names.length; ++i) {
                Support.addAccount(data.names[i], "", false, false, false, "");
                wait(5);
            }
            makePage();
            var combo = page.usernameBox;
            combo.open();
            tryCompare(combo.dropDown, "opacity", 1);
            var rows = Geo.findAll(combo.dropDown, "accountText");
            compare(rows.length, data.names.length, "rows shown");
            var problems = [];
            rows.forEach(function (t) {
                var row = t.parent;
                var painted = Geo.paintedRect(t, row);
                var icon = Geo.rectIn(findChild(row, "accountAvatar"), row);
                var remove = Geo.rectIn(findChild(row, "removeAccount"), row);
                var what = "'" + t.text + "' ";
                if (data.names.indexOf(t.text) < 0)
                    problems.push(what + "is no user name");
                if (t.truncated || t.contentWidth > t.width + 0.5)
                    problems.push(what + "drawn " + (t.truncated ? "elided " : "") + Math.round(t.contentWidth)
                                  + " px wide in " + Math.round(t.width));
                if (data.readable && t.contentWidth < 0.7 * t.implicitWidth)
                    problems.push(what + "shrunk to " + Math.round(t.contentWidth) + " px of "
                                  + Math.round(t.implicitWidth));
                if (painted.x < icon.x + icon.width - 0.5 || painted.x + painted.width > remove.x + 0.5)
                    problems.push(what + "painted at " + Geo.describe(painted) + " beside the icons at "
                                  + Geo.describe(icon) + " and " + Geo.describe(remove));
            });
            compare(problems, [], "the drop-down's rows");
            combo.close();
            tryCompare(combo.dropDown, "visible", false);
        }

        // The texts seen in the user-name box.
        function textsSeenIn(combo) {
            var seen = [];
            function visit(item) {
                if (!item.visible || item.opacity <= 0)
                    return;
                if ("font" in item && "contentWidth" in item && typeof item.text === "string" && item.text !== "")
                    seen.push(item);
                for (var i = 0; i < item.children.length; ++i)
                    visit(item.children[i]);
            }
            visit(combo);
            return seen;
        }

        // What is wrong with what the user-name box shows of `name`.
        function userNameBoxProblems(combo, name) {
            var problems = [];
            var seen = textsSeenIn(combo);
            var marker = findChild(combo, "marker");
            if (seen.length !== 1)
                problems.push(seen.length + " texts seen in the box");
            seen.forEach(function (t) {
                var what = "'" + t.text + "' ";
                if (t.text !== name)
                    problems.push(what + "is not the user name " + name);
                if (t.truncated || t.contentWidth > t.width + 0.5)
                    problems.push(what + "drawn " + (t.truncated ? "elided " : "") + Math.round(t.contentWidth)
                                  + " px wide in " + Math.round(t.width));
                // A field scrolls its text: its first and last letters
                // where it draws them.
                if ("positionToRectangle" in t) {
                    var first = t.positionToRectangle(0).x, end = t.positionToRectangle(t.text.length).x;
                    if (first < -0.5 || end > t.width + 0.5)
                        problems.push(what + "scrolled: its letters from x " + Math.round(first) + " to "
                                      + Math.round(end) + " in a field " + Math.round(t.width) + " wide");
                }
                var painted = Geo.paintedRect(t, combo);
                if (painted.x < 11.5 || painted.x + painted.width > marker.x + 0.5)
                    problems.push(what + "painted at " + Geo.describe(painted) + " past the box's text room, "
                                  + "12 to " + Math.round(marker.x));
            });
            return problems;
        }

        // A user name picked from the drop-down shows whole in the closed
        // box once the user moves on: smaller where the box is short, never
        // with its first digits scrolled out of view. While it is edited it
        // may scroll.
        function test_closed_user_name_box_shows_the_whole_name_data() {
            return [
                { tag: "11 digits", names: ["13800138000", "13800138001"] },
                { tag: "17 digits", names: ["12345678901234567", "76543210987654321"] },
                { tag: "15-digit E.164 with 00", names: ["00861380013800012", "00861380013800013"] },
            ];
        }

        function test_closed_user_name_box_shows_the_whole_name(data) {
            for (var i = 0; i < data.names.length; ++i) {
                Support.addAccount(data.names[i], "", false, false, false, "");
                wait(5);
            }
            makePage();
            page.visible = true;
            var combo = page.usernameBox;
            tryCompare(combo, "opacity", 1);
            // The older account, picked with the mouse; then on to the password.
            mouseClick(findChild(combo, "marker"));
            tryCompare(combo.dropDown, "opacity", 1);
            var rows = Geo.findAll(combo.dropDown, "accountText");
            var row = rows.filter(function (t) { return t.text === data.names[0]; })[0];
            verify(row !== undefined, "a row of " + data.names[0]);
            mouseClick(row);
            tryCompare(combo.dropDown, "visible", false);
            compare(combo.current, data.names[0]);
            keyClick(Qt.Key_Tab);
            verify(page.passwordField.item.activeFocus, "the password field has the keyboard");
            compare(userNameBoxProblems(combo, data.names[0]), [], "the box at rest");
            var shown = textsSeenIn(combo)[0];
            if (data.names[0].length <= 11)
                verify(shown.contentWidth >= 0.95 * shown.implicitWidth, "a short name shrunk");

            // Edited, the name is the field's, which keeps the keyboard.
            var input = findChild(combo, "userNameInput");
            mouseClick(input, 5, input.height / 2);
            verify(input.activeFocus, "the box takes the keyboard");
            keyClick(Qt.Key_End);
            keyClick(Qt.Key_Backspace);
            compare(combo.current, data.names[0].substring(0, data.names[0].length - 1));
            compare(textsSeenIn(combo), [input], "while edited only the field is seen");
            // Left again by Backtab: the shortened name, whole.
            keyClick(Qt.Key_Backtab);
            verify(!input.activeFocus);
            compare(userNameBoxProblems(combo, combo.current), [], "the box left again");
        }

        function test_deleting_accounts() {
            Support.addAccount("4001", "a", true, true, true, "");
            wait(5);
            Support.addAccount("4002", "b", true, false, false, "");
            makePage();
            // Delete the picked row (row 0): row 0 is picked again.
            page.confirmDelete(page.accountsModel.get(0).accountid, 0);
            page.deleteBox.accepted();
            compare(page.accountsModel.count, 1);
            compare(page.usernameBox.current, "4001");
            compare(page.passwordField.text, "a");
            compare(accountRows().length, 1);
            // Delete the last one: the whole form empties.
            page.confirmDelete(page.accountsModel.get(0).accountid, 0);
            page.deleteBox.accepted();
            compare(page.accountsModel.count, 0);
            compare(accountRows().length, 0);
            compare(page.usernameBox.current, "");
            compare(page.passwordField.text, "");
            verify(!page.savePasswordBox.isChecked);
            verify(!page.autoLoginBox.isChecked);
            verify(!page.encryptBox.isChecked);
        }

        function test_action_menu() {
            makePage();
            page.actionMenuTriggered(1);
            var added = window.callsOf("addPage");
            compare(added.length, 1);
            verify(added[0].args[0] === setupPageComponent);
            page.actionMenuTriggered(2);
            compare(page.dialogTitle, "Quit");
            compare(page.dialogContent, "Do you want quit the application?");
            page.quitDialog.accept();
            compare(mainWindow.recorder.callCount("quitApp"), 1);
        }

        // Each control of the form that takes the keyboard shows that it has
        // it, however it was reached: the user name when the page comes, the
        // password by Tab, the Login button by Shift+Tab from either field.
        // One mark at a time, on the control with the keyboard, painted
        // where the user sees it.
        function test_the_keyboard_s_control_shows_it_data() {
            return [
                { tag: "user name, as the page comes", from: null, key: null, to: "usernameBox" },
                { tag: "password, Tab from the user name", from: "usernameBox", key: Qt.Key_Tab,
                  to: "passwordField" },
                { tag: "Login button, Shift+Tab from the user name", from: "usernameBox", key: Qt.Key_Backtab,
                  to: "loginButton" },
                { tag: "Login button, Shift+Tab from the password", from: "passwordField", key: Qt.Key_Backtab,
                  to: "loginButton" }
            ];
        }

        function formControl(name) {
            return name === "loginButton" ? Geo.find(page, "loginButton") : page[name];
        }

        function shownMarks() {
            return Geo.findAll(page, "focusMark").filter(function (m) { return Geo.effectivelyShown(m); });
        }

        function test_the_keyboard_s_control_shows_it(data) {
            makePage();
            var target = formControl(data.to);
            var button = formControl("loginButton");
            // The form slides and fades in.
            tryVerify(function () {
                return target.opacity === 1 && Math.abs(button.x - (page.width - button.width) / 2) < 0.5;
            }, 5000, "the form in its place");
            if (data.from) {
                var from = formControl(data.from);
                mouseClick(from, from.width / 4, from.height / 2);
                tryVerify(function () { return from.activeFocus; }, 3000, data.from + " clicked");
                keyClick(data.key, data.key === Qt.Key_Backtab ? Qt.ShiftModifier : Qt.NoModifier);
            }
            verify(target.activeFocus, data.to + " has the keyboard");
            var marks = shownMarks();
            compare(marks.length, 1, "focus marks shown");
            verify(Geo.isWithin(marks[0], target), "the mark on " + data.to + ", not in " + String(marks[0].parent));
            // The middle of the mark's left edge, in the mark's colour.
            waitForRendering(root);
            var at = marks[0].mapToItem(root, marks[0].border.width / 2, marks[0].height / 2);
            var seen = grabImage(root).pixel(Math.floor(at.x), Math.floor(at.y));
            var want = marks[0].border.color;
            verify(Math.abs(seen.r - want.r) < 0.1 && Math.abs(seen.g - want.g) < 0.1
                   && Math.abs(seen.b - want.b) < 0.1,
                   "the mark painted on " + data.to + ": " + seen + " for " + want);
        }

        function test_links_show_the_pointing_hand() {
            makePage();
            var cursors = mainWindow.recorder.calls.filter(function (c) { return c.indexOf("setItemCursor(") === 0; });
            compare(cursors, ["setItemCursor(registerIcon,PointingHandCursor)",
                              "setItemCursor(registerText,PointingHandCursor)",
                              "setItemCursor(forgetIcon,PointingHandCursor)",
                              "setItemCursor(forgetText,PointingHandCursor)"]);
        }
    }
}
