import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// The log-in chain: web log-in, the two header requests, the route choice
// with probe figures given to the recording Dialer, and the SIP log-in.
TestCase {
    name: "login"

    FakeWindow { id: window }
    InfoItem { id: status }
    InfoItem { id: freedays }

    readonly property int unreachable: 0x0FFFFFFF

    function init() {
        H.resetWeb();
        Dialer.reset();
        window.network = 7;
        window.sessionEpoch = 0;
        window.personalUrl = "";
        status.text = "Logging In";
        freedays.tooltipText = "untouched";
        Support.iniConfigData(true);
    }

    function logins() {
        return Dialer.calls.filter(function (c) { return c.fn === "login"; });
    }

    function probes() {
        return Dialer.calls.filter(function (c) { return c.fn === "probe"; }).map(function (c) { return c.route; });
    }

    function runLogin(password, encrypt) {
        H.waitHandled(this, "/chs/login.jsp", function () {
            Support.login(H.user, password, encrypt, freedays, window, status);
        });
    }

    function test_route_choice_data() {
        var u = unreachable;
        return [
            { tag: "tie goes to route 2", p1: [10, 10, 10], p2: [10, 10, 10], route: 2 },
            { tag: "route 1 unreachable", p1: [u, u, u], p2: [100, 100, 100], route: 2 },
            { tag: "route 2 unreachable", p1: [900, 900, 900], p2: [u, u, u], route: 1 },
            { tag: "one microsecond less wins (1)", p1: [10, 10, 10], p2: [10, 10, 11], route: 1 },
            { tag: "one microsecond less wins (2)", p1: [10, 11, 10], p2: [10, 10, 10], route: 2 },
            { tag: "one failed probe of three", p1: [5, u, 5], p2: [3000, 3000, 3000], route: 2 }
        ];
    }

    function test_route_choice(d) {
        Dialer.probes1 = d.p1;
        Dialer.probes2 = d.p2;
        runLogin(testHelper.canary, true);
        tryVerify(function () { return logins().length > 0; }, 5000, "the SIP log-in after the probes");
        compare(probes(), [1, 1, 1, 2, 2, 2]);
        compare(status.text, "Checking Network");
        var l = logins();
        compare(l.length, 1);
        compare(l[0].route, d.route);
        compare(l[0].username, H.user);
        verify(l[0].password === testHelper.canary);
        compare(l[0].encrypt, true);
        compare(window.network, d.route);
    }

    function test_stored_route_data() {
        return [
            { tag: "stored 1", stored: "1", route: 1 },
            { tag: "stored 2", stored: "2", route: 2 },
            { tag: "no row measures", stored: null, route: 2 },
            { tag: "other value stops", stored: "3", route: undefined }
        ];
    }

    function test_stored_route(d) {
        if (d.stored === null)
            H.sql("DELETE FROM sipconfig WHERE configkey = 'network'");
        else
            Support.updateConfigValue("network", d.stored);
        Dialer.probes1 = [20, 20, 20];
        Dialer.probes2 = [20, 20, 20];
        runLogin(testHelper.canary, false);
        if (d.route !== undefined)
            tryVerify(function () { return logins().length > 0; }, 5000, "the SIP log-in");
        var l = logins();
        if (d.route === undefined) {
            compare(l.length, 0);
            compare(window.network, 7);
            return;
        }
        compare(l.length, 1);
        compare(l[0].route, d.route);
        compare(l[0].encrypt, false);
        compare(window.network, d.route);
        compare(probes().length, d.stored === null ? 6 : 0);
    }

    function test_header_requests_after_success() {
        Support.updateConfigValue("network", "1");
        runLogin(testHelper.canary, false);
        tryCompare(freedays, "tooltipText", "Free Days:30+10", 30000);
        tryCompare(window, "personalUrl", "http://reg.example/me", 30000);
        var r = H.requests("/chs/login.jsp")[0];
        compare(r.role, "service");
        compare(H.names(r.params), ["loginType", "name", "pass"]);
        compare(H.param(r.params, "loginType"), "0");
        verify(H.param(r.params, "pass") === testHelper.canary);
    }

    readonly property string unreachableText: "Cannot reach the service. Check the network connection and try again."
    readonly property string unreadableText: "The service sent an answer that could not be read. Please try again later."

    // Every way a web log-in can end without going on: the service's own
    // refusal shows its message and keeps the progress display; a host that
    // fails, stays silent past the bound or answers with something else ends
    // the log-in with an error of our own and says so to the page.
    function test_failures_data() {
        var big = 50 * 1024 * 1024;
        return [
            { tag: "wrong password", password: "nope", text: "Wrong user name or password", ended: 0 },
            { tag: "failure without bar", body: "1 refused", text: unreadableText, ended: 1 },
            { tag: "non-200", status: 500, body: "0|OK", text: unreadableText, ended: 1 },
            { tag: "HTML error page", status: 502, body: "<html><body><h1>502 Bad Gateway</h1></body></html>",
              text: unreadableText, ended: 1 },
            { tag: "HTML page with bars, status 200", body: "<html><body>1|a|b</body></html>",
              text: unreadableText, ended: 1 },
            { tag: "network failure", drop: true, text: unreachableText, ended: 1 },
            { tag: "silent past the bound", noanswer: true, text: unreachableText, ended: 1 },
            { tag: "50 MB answer", body: "0|OK", pad: big, text: unreadableText, ended: 1 },
            { tag: "50 MB answer without length", body: "0|OK", pad: big, no_length: true, text: unreadableText, ended: 1 },
            // Ending in the mark of the cut.
            { tag: "service message cut to a sane length", body: "1|" + new Array(5001).join("m") + "|",
              text: new Array(256).join("m") + "\u2026", ended: 0 },
            // A character outside the basic plane where the mark goes: it
            // goes whole, or stays whole before the mark.
            { tag: "service message cut between the halves of a character",
              body: "1|" + new Array(255).join("m") + "\uD83D\uDE00mm|",
              text: new Array(255).join("m") + "\u2026", ended: 0 },
            { tag: "service message cut after a character",
              body: "1|" + new Array(254).join("m") + "\uD83D\uDE00mm|",
              text: new Array(254).join("m") + "\uD83D\uDE00\u2026", ended: 0 }
        ];
    }

    function test_failures(d) {
        Support.updateConfigValue("network", "1");
        if (d.body !== undefined || d.drop || d.noanswer)
            H.rule({ role: "service", path: "/chs/login.jsp", status: d.status || 200, body: d.body,
                     drop: d.drop || false, noanswer: d.noanswer || false, pad: d.pad || 0,
                     no_length: d.no_length || false });
        var ended = [];
        function logIn() {
            Support.login(H.user, d.password || testHelper.canary, false, freedays, window, status,
                          function (message) { ended.push(message); });
        }
        H.waitHandled(this, "/chs/login.jsp", d.noanswer ? function () { H.withShortBound(logIn); } : logIn);
        compare(status.text, d.text);
        compare(ended.length, d.ended);
        if (d.ended)
            compare(ended[0], d.text);
        compare(logins().length, 0);
        compare(window.network, 7);
        // A later request shows the header requests were never sent.
        H.waitHandled(this, "/wap/interface/QueryFreeRate.jsp", function () { Support.queryRate("1", "2", status); });
        compare(H.requests("/wap/interface/getsuite_validdays.jsp").length, 0);
        compare(H.requests("/Interface/get_user_url.jsp").length, 0);
    }

    function test_cancel_before_the_answer() {
        Support.updateConfigValue("network", "1");
        H.waitHandled(this, "/chs/login.jsp", function () {
            Support.login(H.user, testHelper.canary, false, freedays, window, status);
            // The log-in page's Cancel goes through the shell's logout().
            Support.endSession();
        });
        compare(logins().length, 0);
        compare(window.network, 7);
        compare(status.text, "Logging In");
        compare(H.requests("/wap/interface/getsuite_validdays.jsp").length, 0);
    }
}
