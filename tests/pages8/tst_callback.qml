import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// Runs with the fake web service of the runner (testHelper).
TestCase {
    id: tc
    name: "Callback"
    when: windowShown
    width: 600
    height: 570

    TestShell { id: window; stack: pageStack }
    TestStyle { id: style }
    Item { id: pageStack; property Item currentPage: null }

    property var page: null

    function init() {
        testHelper.control("POST", "/reset", "{}");
        window.currentUser = "13800138000";
        window.sessionPassword = "secret";
        Support.createAccountTable();
        H.clear("accounts");
        Support.addAccount("13800138000", "", false, false, false, "");
        Support.insertCallback(1, "x");
        H.clear("callback");
        Support.insertCalllog("export1_96", "", "0", 1, 1, 0);
        H.clear("calllog");
        var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/ZkCallbackPage.qml"));
        verify(c.status === Component.Ready, c.errorString());
        page = c.createObject(window, { width: 600, height: 570 });
        verify(page !== null);
    }

    function cleanup() {
        page.destroy();
        page = null;
    }

    function callbacks() {
        return JSON.parse(testHelper.control("GET", "/callbacks", ""));
    }

    function callbackRequests() {
        return JSON.parse(testHelper.control("GET", "/requests", "")).filter(function (r) {
            return r.path === "/chs/directloginc.jsp";
        });
    }

    function param(request, name) {
        for (var i = 0; i < request.params.length; ++i)
            if (request.params[i][0] === name)
                return request.params[i][1];
        return undefined;
    }

    function test_dial_requests_with_the_session_password() {
        page.caller.current = "13900001111";
        page.destination.text = "02088887777";
        page.dial();
        // The bar shows at once, before any answer.
        compare(page.infoBar.text, "<center>Send successfully</center>");
        tryVerify(function () { return page.infoBar.height > 0; }, 5000);
        tryCompare(page.infoBar, "text", "发送成功", 20000);

        var sent = callbacks();
        compare(sent.length, 1);
        compare(sent[0].user, "13800138000");
        compare(sent[0].caller, "13900001111");
        compare(sent[0].url, "phonebook/callback.jsp?callees=02088887777");
        compare(param(callbackRequests()[0], "password"), "secret");

        // Both numbers are remembered and offered again.
        compare(H.column(page.callerModel, "content"), ["13900001111"]);
        compare(H.column(page.calleeModel, "content"), ["02088887777"]);
        var log = H.sql("SELECT contact, number, direction FROM calllog");
        compare(log.length, 1);
        compare([log[0].contact, log[0].number, log[0].direction], ["From:13900001111", "To:02088887777", 1]);
    }

    function test_refused_request_shows_the_service_text() {
        window.sessionPassword = "wrong";
        page.caller.current = "13900001111";
        page.destination.text = "02088887777";
        page.dial();
        tryCompare(page.infoBar, "text", "Wrong user name or password", 20000);
        compare(callbacks().length, 0);
        compare(H.sql("SELECT count(*) AS n FROM calllog")[0].n, 0);
    }

    function test_second_dial_first_shows_the_last_answer() {
        page.caller.current = "13900001111";
        page.destination.text = "1001";
        page.dial();
        tryCompare(page.infoBar, "text", "发送成功", 20000);
        testHelper.control("POST", "/rule", JSON.stringify({
            role: "related", path: "/chs/directloginc.jsp", body: "1|Busy now|", times: 1 }));
        page.destination.text = "1002";
        page.dial();
        compare(page.infoBar.text, "发送成功");
        tryCompare(page.infoBar, "text", "Busy now", 20000);
    }

    function test_reset_empties_both_numbers() {
        page.caller.current = "13900001111";
        page.destination.text = "1001";
        page.reset();
        compare([page.caller.current, page.destination.text], ["", ""]);
    }

    function test_history_pick_puts_the_number_in_the_field() {
        Support.insertCalllog("export2_96", "Ann", "1001", 1, 1000, 5);
        Support.insertCalllog("export2_96", "Bob", "1002", 2, 2000, 5);
        page.destination.historyClicked();
        // Only dialled numbers are offered.
        compare(H.column(page.contactModel, "name"), ["Ann"]);
        tryCompare(page.picker, "opacity", 1, 5000);
        page.choose(0);
        compare(page.destination.text, "1001");
    }
}
