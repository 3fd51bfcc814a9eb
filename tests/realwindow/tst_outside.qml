import QtQuick 2.15
import QtTest 1.2
import "../qmlrunner/geometry.js" as Geo

// The real shell on the real call engine, against the fakes of the whole
// service, where every value from outside carries markup: an image whose
// address is the fake web host's own "/leak/..." (the listener that must
// never hear from the program), bold tags, an "@" before the caller's
// address. Each value shows as the text it is, and nothing it names is
// fetched. The cases share one session, in name order.
ShellCase {
    id: test
    name: "OutsideValues"

    readonly property string stranger: "5551234"

    function leak(what) {
        return "<img src='" + testHelper.environment("ZK_WEB_PRODUCT") + "/leak/" + what + "'>";
    }

    // The phone book's name for the stranger: markup and more characters
    // than the card has room for.
    readonly property string longName: leak("contact") + "<b>Evil</b>" + new Array(241).join("W")

    function leaks() {
        return JSON.parse(testHelper.control("GET", "/requests"))
            .filter(function (r) { return r.path.indexOf("/leak/") === 0; })
            .map(function (r) { return r.path; });
    }

    // The shown texts under `root` whose text is `text`.
    function textsOf(root, text) {
        var out = [];
        (function visit(item) {
            if (!item.visible)
                return;
            if ("font" in item && "contentWidth" in item && item.text === text)
                out.push(item);
            for (var i = 0; i < item.children.length; ++i)
                visit(item.children[i]);
        })(root);
        return out;
    }

    Component {
        id: plainTwin
        Text { textFormat: Text.PlainText }
    }

    // The text shows as typed: it takes the room of the same characters
    // set as plain text in the same font, not that of markup rendered.
    function expectShownAsTyped(item, what) {
        var twin = plainTwin.createObject(test, { text: item.text, font: item.font });
        var typed = twin.implicitWidth;
        twin.destroy();
        // Rendered, the markup would take the room of an image and of
        // fewer letters: far from the typed width, not a pixel or two.
        verify(Math.abs(item.implicitWidth - typed) <= 4,
               what + " shown as typed (" + item.implicitWidth + " against " + typed + "): "
               + item.text.substring(0, 60));
    }

    function goTo(name) {
        var nav = findNamed(shell, "nav_" + name);
        verify(nav !== null, "navigation entry " + name);
        mouseClick(nav);
        mouseMove(shell, test.width - 3, test.height - 3);
        tryVerify(function () { return page() && page().objectName === name && !shell.pageStack.busy; },
                  5000, "page " + name);
        return page();
    }

    function initTestCase() {
        var product = testHelper.environment("ZK_WEB_PRODUCT");
        verify(product !== "");
        // Read at start-up.
        rule({ role: "iplookup", path: "/iplookup/iplookup.php",
               body: "var remote_ip_info = {province:\"" + leak("province") + "P\", city:\"<b>C</b>\", isp:\""
                     + leak("isp") + "I\"};" });
        // The first log-in is refused with a message that holds markup.
        rule({ role: "service", path: "/chs/login.jsp", times: 1, body: "1|" + leak("login") + "<b>No</b>|" });
        rule({ role: "related", path: "/wap/interface/SmsInterface.jsp", body: "0," + leak("sms") + "<b>Sent</b>" });
        rule({ role: "related", path: "/chs/directloginc.jsp", body: "1|" + leak("callback") + "<b>Refused</b>|" });
        testHelper.control("POST", "/phonebook", JSON.stringify({ user: user, records: [
            { addresstype: 2, deviceType: 3, department: leak("department") + "<b>Dept</b>", memo: "",
              name: longName, e164: stranger, shorte164: "", nodeid: 300 },
            { addresstype: 2, deviceType: 3, department: "", memo: "",
              name: "<i>Bob</i>" + leak("contact2"), e164: "13698765432", shorte164: "", nodeid: 301 }
        ] }));
        openShell();
    }

    function test_a_login_message() {
        var login = page();
        mouseClick(login.usernameBox);
        typeText(user);
        mouseClick(login.passwordField);
        typeText(password);
        keyClick(Qt.Key_Return);
        var status = null;
        tryVerify(function () { status = textsOf(shell, leak("login") + "<b>No</b>")[0]; return !!status; },
                  10000, "the service's refusal shown");
        expectShownAsTyped(status, "log-in message");
    }

    function test_b_login() {
        // The refusal stays until the user cancels, which brings a fresh
        // log-in page; then log in again.
        mouseClick(page().cancelButton);
        tryVerify(function () {
            return page() && page().objectName === "loginPage" && page().state === "first" && !shell.pageStack.busy;
        }, 10000, "log-in form back");
        var login = page();
        mouseClick(login.usernameBox);
        typeText(user);
        mouseClick(login.passwordField);
        typeText(password);
        keyClick(Qt.Key_Return);
        tryVerify(function () { return page() && page().objectName === "dialPage"; }, 20000, "logged in");
    }

    function incomingCard() {
        var loader = shell.pageStack.currentPage.dialingCall;
        return loader && loader.item ? loader.item.view : null;
    }

    // A caller's display name with an "@" before its address and markup in
    // it: the number is the address's, the card shows the phone book's
    // name for it as typed and within the card.
    function test_c_stranger_with_markup() {
        if (page().objectName !== "dialPage")
            goTo("dialPage");
        var dial = page().zkDialPage;
        fakes("POST", "/call/markup");
        var card = null;
        tryVerify(function () { card = incomingCard(); return card && card.visible && card.state === "incoming"; },
                  15000, "incoming-call card");
        compare(dial.callNumber, stranger);
        tryCompare(card.body, "callNameLabelText", longName.substring(0, 256), 5000);
        var name = textsOf(card, card.body.callNameLabelText)[0];
        var number = textsOf(card, stranger)[0];
        verify(name && number, "name and number on the card");
        expectShownAsTyped(name, "caller's name on the card");
        expectShownAsTyped(number, "caller's number on the card");
        // Elided inside the card, and so inside the window.
        verify(name.truncated, "the long name is cut");
        var r = Geo.rectIn(name, Geo.rootOf(name));
        var plate = Geo.rectIn(card.body, Geo.rootOf(name));
        verify(r.x >= plate.x - 0.5 && r.x + r.width <= plate.x + plate.width + 0.5,
               "name within the card: " + Geo.describe(r) + " in " + Geo.describe(plate));
        verify(r.x >= 0 && r.x + r.width <= test.width + 0.5, "name within the window");
        tryVerify(function () { return !incomingCard().visible; }, 20000, "card gone when the caller gives up");
        tryVerify(function () { return JSON.parse(fakes("GET", "/call")).state === "done"; }, 15000);
    }

    // History keeps the number and the name as they were, and shows them
    // as typed.
    function test_d_history() {
        var history = goTo("callHistoryPage");
        var row = null;
        tryVerify(function () { row = textsOf(history, stranger)[0]; return !!row; }, 5000, "missed call listed");
        expectShownAsTyped(row, "number in the history");
        var name = textsOf(history, longName.substring(0, 256))[0];
        verify(!!name, "name in the history");
        expectShownAsTyped(name, "name in the history");
    }

    function test_e_contacts() {
        var contacts = goTo("contactsPage");
        var dept = null;
        tryVerify(function () { dept = textsOf(contacts, leak("department") + "<b>Dept</b>[1]")[0]; return !!dept; },
                  5000, "department shown");
        expectShownAsTyped(dept, "department");
    }

    function test_f_service_messages() {
        var sms = goTo("smsPage");
        sms.infoBar.text = "";
        var field = findNamed(sms, "receiverField");
        field.current = "13698765432";
        findNamed(sms, "contentEdit").text = "hello";
        sms.send();
        tryVerify(function () { return sms.infoBar.text !== ""; }, 10000, "the service's answer shown");
        // The bar shows rich text; the service's message goes in escaped.
        verify(sms.infoBar.text.indexOf("<img") < 0 && sms.infoBar.text.indexOf("&lt;img") >= 0,
               sms.infoBar.text);

        var callback = goTo("callbackPage");
        findNamed(callback, "destinationEntry").text = "13698765432";
        callback.infoBar.text = "";
        callback.dial();
        tryVerify(function () { return callback.infoBar.text.indexOf("Refused") >= 0; }, 10000, "refusal shown");
        verify(callback.infoBar.text.indexOf("<img") < 0 && callback.infoBar.text.indexOf("&lt;img") >= 0,
               callback.infoBar.text);
    }

    // The SIP server's credit answer, shown in the account header.
    function test_g_credit() {
        var credit = "Credit:" + leak("credit") + "<b>9.99</b>";
        var shown = null;
        tryVerify(function () { shown = textsOf(shell, credit)[0]; return !!shown; }, 10000, "credit shown");
        expectShownAsTyped(shown, "credit");
    }

    // Looked up at start-up.
    function test_g_location() {
        tryVerify(function () { return shell.labelProvince.text !== ""; }, 10000, "location shown");
        compare(shell.labelProvince.text, leak("province") + "P <b>C</b> " + leak("isp") + "I");
        expectShownAsTyped(shell.labelProvince, "location");
    }

    // The account links come from the service: only web pages are opened.
    function test_h_account_links() {
        var before = testHelper.openedLinks().length;
        shell.personalUrl = "file:///etc/passwd";
        shell.buyCreditUrl = "smb://host/share";
        shell.homeUrl = "https://reg.example/h";
        shell.labelTitleClicked();
        shell.buyCreditClicked();
        shell.homeIconClicked();
        compare(testHelper.openedLinks().slice(before), ["https://reg.example/h"]);
    }

    // Last: by the time a request of the test's own on the same host has
    // come back, any image the pages fetched would have been asked for.
    function test_z_nothing_fetched() {
        var done = false;
        var xhr = new XMLHttpRequest();
        xhr.onreadystatechange = function () { if (xhr.readyState === XMLHttpRequest.DONE) done = true; };
        xhr.open("GET", testHelper.environment("ZK_WEB_PRODUCT") + "/settle");
        xhr.send();
        tryVerify(function () { return done; }, 10000);
        compare(leaks(), []);
    }
}
