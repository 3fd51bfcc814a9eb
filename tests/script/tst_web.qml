import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// Every web request's wire form and the reading of its answer, against the
// fake web hosts.
TestCase {
    name: "web"

    FakeWindow { id: window }
    InfoItem { id: info }
    ListModel { id: model }
    SignalSpy { id: callLogSpy; target: window; signalName: "callLogUpdated" }
    SignalSpy { id: smsSpy; target: window; signalName: "smsMessagesUpdated" }

    property string tricky: "a&b=c+d e%f/?é中"

    function init() {
        H.resetWeb();
        window.currentUser = H.user;
        window.sessionPassword = testHelper.canary;
        window.network = 1;
        window.labelProvince.text = "";
        window.registerUrl = "";
        window.personalUrl = "";
        info.text = "untouched";
        info.tooltipText = "untouched";
        info.shown = 0;
        callLogSpy.clear();
        smsSpy.clear();
        Support.createAccountTable();
        H.sql("DELETE FROM accounts");
        Support.insertMessage("x", "", "", "", 1, 1, 0, 1, false, "");
        H.sql("DELETE FROM message");
        Support.insertCalllog("", "", "", 1, 0, 0);
        H.sql("DELETE FROM calllog");
    }

    function test_values_percent_encoded_and_arrive_whole() {
        H.waitHandled(this, "/wap/interface/QueryFreeRate.jsp", function () {
            Support.queryRate(tricky, tricky, info);
        });
        var r = H.requests("/wap/interface/QueryFreeRate.jsp")[0];
        compare(r.method, "GET");
        compare(r.http_version, "HTTP/1.1");
        compare(r.role, "service");
        compare(r.query, "user=a%26b%3Dc%2Bd%20e%25f%2F%3F%C3%A9%E4%B8%AD&callend=a%26b%3Dc%2Bd%20e%25f%2F%3F%C3%A9%E4%B8%AD");
        compare(H.names(r.params), ["user", "callend"]);
        compare(H.param(r.params, "callend"), tricky);
    }

    function test_wire_forms_data() {
        var pw = testHelper.canary;
        return [
            { tag: "ip lookup", role: "iplookup", path: "/iplookup/iplookup.php",
              start: function () { Support.getIpAddress(window); }, names: ["format"], values: { format: "js" } },
            { tag: "agent links", role: "product", path: "/Interface/get_user_url.jsp",
              start: function () { Support.loadUrls(tricky); }, names: ["resellname"], values: { resellname: tricky } },
            { tag: "free days", role: "related", path: "/wap/interface/getsuite_validdays.jsp",
              start: function () { Support.queryFreeDays(H.user, pw, info); }, names: ["account", "password"],
              values: { account: H.user, password: pw } },
            { tag: "user links", role: "product", path: "/Interface/get_user_url.jsp",
              start: function () { Support.queryUserUrls(H.user, pw, window); }, names: ["username", "password"],
              values: { username: H.user, password: pw } },
            { tag: "rate", role: "service", path: "/wap/interface/QueryFreeRate.jsp",
              start: function () { Support.queryRate(H.user, "0861234", info); }, names: ["user", "callend"],
              values: { user: H.user, callend: "0861234" } }
        ];
    }

    function test_wire_forms(d) {
        H.waitHandled(this, d.path, d.start);
        var reqs = H.requests(d.path);
        compare(reqs.length, 1);
        compare(reqs[0].role, d.role);
        compare(reqs[0].method, "GET");
        compare(H.names(reqs[0].params), d.names);
        for (var k in d.values)
            verify(H.param(reqs[0].params, k) === d.values[k], k);
    }

    function test_ip_lookup_answers_data() {
        return [
            { tag: "default", expect: "广东 深圳 电信" },
            { tag: "read whatever the status", status: 503,
              body: "var remote_ip_info = {ret:1, province:'P', city:'C', isp:'I'};", expect: "P C I" },
            { tag: "code after the value is not run",
              body: "var remote_ip_info = {province:'P', city:'C', isp:'I'}; window.network = 99; labelProvince.text = 'ran';",
              expect: "P C I" },
            { tag: "value that is code", body: "var remote_ip_info = (function(){ window.network = 99; return {}; })();",
              expect: "" },
            { tag: "without the variable", body: "var other = {province:'P'};", expect: "" },
            { tag: "gbk text", body: "var remote_ip_info = {province:'广东', city:'深圳', isp:'电信'};",
              charset: "gbk", expect: "广东 深圳 电信" }
        ];
    }

    function test_ip_lookup_answers(d) {
        if (d.body !== undefined)
            H.rule({ role: "iplookup", path: "/iplookup/iplookup.php", status: d.status || 200, body: d.body,
                     charset: d.charset || "utf-8" });
        H.waitHandled(this, "/iplookup/iplookup.php", function () { Support.getIpAddress(window); });
        compare(window.labelProvince.text, d.expect);
        compare(window.network, 1);
    }

    function test_link_answers() {
        H.waitHandled(this, "/Interface/get_user_url.jsp", function () { Support.loadUrls("1"); });
        compare(window.registerUrl, "http://reg.example/r");
        compare(window.forgetpwdUrl, "http://reg.example/f");
        compare(window.homeUrl, "http://reg.example/h");
        window.homeUrl = "before";
        H.rule({ role: "product", body: "{register:'http://x/r2'}", times: 1 });
        H.waitHandled(this, "/Interface/get_user_url.jsp", function () { Support.loadUrls("1"); });
        compare(window.registerUrl, "http://x/r2");
        compare(window.homeUrl, "before", "a missing member leaves its property");
        H.waitHandled(this, "/Interface/get_user_url.jsp", function () {
            Support.queryUserUrls(H.user, testHelper.canary, window);
        });
        compare(window.personalUrl, "http://reg.example/me");
        compare(window.userShopUrl, "http://reg.example/shop");
        compare(window.buyCreditUrl, "http://reg.example/buy");
    }

    function test_rate_answers_data() {
        return [
            { tag: "free call", body: "{minute:'5', rate:0, free_minute:-1}", expect: "Free Call" },
            { tag: "rate", body: '{"minute":"120","rate":0.1,"free_minute":0}', expect: "Rate:0.1 Left Minutes:120" },
            { tag: "rate as text", body: "{minute:30, rate:'2.50', free_minute:'3'}", expect: "Rate:2.5 Left Minutes:30" },
            { tag: "rate 0, free not -1", body: "{minute:'5', rate:0, free_minute:7}", expect: "untouched" },
            { tag: "no minute", body: "{rate:0, free_minute:42}", expect: "Free Minutes:42" },
            { tag: "neither minute nor free minutes", body: "{rate:0.1}", expect: "untouched" },
            { tag: "free minutes not a number", body: "{rate:0, free_minute:'soon'}", expect: "untouched" },
            { tag: "not an object", body: "Error 17", expect: "untouched" },
            { tag: "non-200", status: 500, body: "{minute:'5', rate:0, free_minute:-1}", expect: "untouched" },
            { tag: "network failure", drop: true, expect: "untouched" }
        ];
    }

    function test_rate_answers(d) {
        H.rule({ role: "service", path: "/wap/interface/QueryFreeRate.jsp", status: d.status || 200,
                 body: d.body, drop: d.drop || false });
        H.waitHandled(this, "/wap/interface/QueryFreeRate.jsp", function () { Support.queryRate(H.user, "1", info); });
        compare(info.text, d.expect);
    }

    function test_free_days_answers_data() {
        return [
            { tag: "two entries", body: "0|1;30;x&2;10;y&", expect: "Free Days:30+10" },
            { tag: "zero alone", body: "0", expect: "Free Days:0" },
            { tag: "unclosed entry", body: "0|1;30;x", expect: "Free Days:0" },
            { tag: "refused", body: "1|Bad|", expect: "untouched" },
            { tag: "non-200", status: 404, body: "0|1;30;x&", expect: "untouched" }
        ];
    }

    function test_free_days_answers(d) {
        H.rule({ role: "related", path: "/wap/interface/getsuite_validdays.jsp", status: d.status || 200, body: d.body });
        H.waitHandled(this, "/wap/interface/getsuite_validdays.jsp", function () {
            Support.queryFreeDays(H.user, testHelper.canary, info);
        });
        compare(info.tooltipText, d.expect);
    }

    function test_redirect_followed() {
        H.rule({ role: "service", path: "/wap/interface/QueryFreeRate.jsp", redirect: "/wap/interface/QueryFreeRate.jsp?user=x&callend=y",
                 times: 1 });
        H.waitHandled(this, "/wap/interface/QueryFreeRate.jsp", function () { Support.queryRate(H.user, "1", info); });
        compare(H.requests("/wap/interface/QueryFreeRate.jsp").length, 2);
        compare(info.text, "Rate:0.1 Left Minutes:120");
    }

    function test_callback_wire_form_and_success() {
        Support.addAccount(H.user, "", false, false, false, "sip.example");
        H.waitHandled(this, "/chs/directloginc.jsp", function () {
            Support.callBack("139 0000&1", "+86 10/2=3", info);
        });
        var r = H.requests("/chs/directloginc.jsp")[0];
        compare(r.role, "related");
        compare(H.names(r.params), ["name", "password", "loginType", "offset", "url", "caller"]);
        var q = r.query;
        verify(q.indexOf("&url=phonebook/callback.jsp?callees=%2B86%2010%2F2%3D3&caller=139%200000%261") > 0, q);
        verify(H.param(r.params, "password") === testHelper.canary);
        compare(info.text, "发送成功");
        compare(info.shown, 1);
        compare(callLogSpy.count, 1);
        var row = Support.getAllCallLogRs().rows.item(0);
        compare(row.avatar, "export3_96");
        compare(row.contact, "From:139 0000&1");
        compare(row.number, "To:+86 10/2=3");
        compare(row.direction, 1);
        compare(row.duration, 0);
        compare(row.username, H.user);
    }

    function test_callback_failures_data() {
        return [
            { tag: "refused", body: "2|No credit left|x", expect: "No credit left", shown: 1 },
            { tag: "refused in gbk", body: "2|余额不足|", charset: "gbk", expect: "余额不足", shown: 1 },
            { tag: "no bar", body: "2 No credit", expect: "untouched", shown: 0 },
            { tag: "non-200", status: 500, body: "0|ok", expect: "untouched", shown: 0 }
        ];
    }

    function test_callback_failures(d) {
        Support.addAccount(H.user, "", false, false, false, "sip.example");
        H.rule({ role: "related", path: "/chs/directloginc.jsp", status: d.status || 200, body: d.body,
                 charset: d.charset || "utf-8" });
        H.waitHandled(this, "/chs/directloginc.jsp", function () { Support.callBack("1", "2", info); });
        compare(info.text, d.expect);
        compare(info.shown, d.shown);
        compare(Support.getAllCallLogRs().rows.length, 0);
        compare(callLogSpy.count, 0);
    }

    function test_callback_needs_a_stored_account() {
        Support.callBack("1", "2", info);
        // A later request on the same host shows the first was never sent.
        H.waitHandled(this, "/wap/interface/getsuite_validdays.jsp", function () {
            Support.queryFreeDays(H.user, testHelper.canary, info);
        });
        compare(H.requests("/chs/directloginc.jsp").length, 0);
    }

    function test_sms_wire_form_and_stored() {
        H.waitHandled(this, "/wap/interface/SmsInterface.jsp", function () {
            Support.sendSms(["138 1", "139&2"], "Me=me", "Hi + bye 100% 中", info);
        });
        var r = H.requests("/wap/interface/SmsInterface.jsp")[0];
        compare(r.method, "POST");
        // The engine appends its charset parameter.
        compare(r.headers["Content-Type"].split(";")[0], "application/x-www-form-urlencoded");
        compare(H.names(r.form), ["to", "text", "text_1", "e164", "password", "type"]);
        compare(r.body.indexOf("to=138%201%2C139%262&text=Hi%20%2B%20bye%20100%25%20%E4%B8%AD&text_1=Me%3Dme&e164=" + H.user), 0);
        compare(H.param(r.form, "type"), "0");
        compare(info.text, "Sent");
        compare(info.shown, 1);
        compare(smsSpy.count, 1);
        Support.fillSmsModel(model);
        compare(model.count, 1);
        compare(model.get(0).receiver, "138 1,139&2");
        compare(model.get(0).content, "Hi + bye 100% 中");
    }

    function test_sms_answers_data() {
        return [
            { tag: "refused, stored all the same", body: "3,No credit", expect: "No credit", shown: 1, stored: 1 },
            { tag: "no comma", body: "0 Sent", expect: "untouched", shown: 0, stored: 0 },
            { tag: "non-200", status: 502, body: "0,Sent", expect: "untouched", shown: 0, stored: 0 },
            { tag: "network failure", drop: true, expect: "untouched", shown: 0, stored: 0 }
        ];
    }

    function test_sms_answers(d) {
        H.rule({ role: "related", path: "/wap/interface/SmsInterface.jsp", status: d.status || 200, body: d.body,
                 drop: d.drop || false });
        H.waitHandled(this, "/wap/interface/SmsInterface.jsp", function () {
            Support.sendSms("1", "me", "text", info);
        });
        compare(info.text, d.expect);
        compare(info.shown, d.shown);
        compare(smsSpy.count, d.stored);
        model.clear();
        Support.fillSmsModel(model);
        compare(model.count, d.stored);
    }

    // After a log-out the screen is left alone, but what the service has
    // already done (a message sent, a call-back placed) is still recorded,
    // for the account that asked for it.
    function test_answers_after_session_end_recorded_not_shown() {
        Support.addAccount(H.user, "", false, false, false, "sip.example");
        var paths = ["/wap/interface/SmsInterface.jsp", "/chs/directloginc.jsp", "/wap/interface/getsuite_validdays.jsp"];
        var before = paths.map(H.handledCount);
        Support.sendSms("1", "me", "text", info);
        Support.callBack("1", "2", info);
        Support.queryFreeDays(H.user, testHelper.canary, info);
        Support.endSession();
        window.currentUser = "another";
        tryVerify(function () {
            for (var i = 0; i < paths.length; ++i)
                if (H.handledCount(paths[i]) <= before[i])
                    return false;
            return true;
        }, 30000, "all three answers arrived");
        compare(window.sessionEpoch, 1);
        compare(info.text, "untouched");
        compare(info.tooltipText, "untouched");
        compare(smsSpy.count, 0);
        compare(callLogSpy.count, 0);
        compare(Support.getAllCallLogRs().rows.length, 0);
        var calls = H.rows(H.sqlRows("SELECT username, contact, number FROM calllog"));
        compare(calls.length, 1);
        compare(calls[0].username, H.user);
        compare(calls[0].contact, "From:1");
        compare(calls[0].number, "To:2");
        var sent = H.rows(H.sqlRows("SELECT sender, receiver, body FROM message"));
        compare(sent.length, 1);
        compare(sent[0].sender, H.user);
        compare(sent[0].body, "text");
    }

    // A refused call-back that arrives after a log-out records nothing; a
    // refused message is stored as any answered one.
    function test_refusals_after_session_end() {
        Support.addAccount(H.user, "", false, false, false, "sip.example");
        H.rule({ role: "related", path: "/wap/interface/SmsInterface.jsp", body: "3,No credit" });
        H.rule({ role: "related", path: "/chs/directloginc.jsp", body: "1|Refused|" });
        var paths = ["/wap/interface/SmsInterface.jsp", "/chs/directloginc.jsp"];
        var before = paths.map(H.handledCount);
        Support.sendSms("1", "me", "text", info);
        Support.callBack("1", "2", info);
        Support.endSession();
        tryVerify(function () {
            return H.handledCount(paths[0]) > before[0] && H.handledCount(paths[1]) > before[1];
        }, 30000, "both answers arrived");
        compare(H.rows(H.sqlRows("SELECT id FROM calllog")).length, 0);
        compare(H.rows(H.sqlRows("SELECT id FROM message")).length, 1);
        compare(info.text, "untouched");
    }

    // Half a surrogate pair cannot travel in a request: the message is
    // refused with a word to the user and nothing is sent or stored.
    function test_sms_with_broken_character_refused_data() {
        return [
            { tag: "lone high in the text", to: "1", name: "me", text: "a\uD83Db" },
            { tag: "lone low in the text", to: "1", name: "me", text: "\uDE00" },
            { tag: "in the signed name", to: "1", name: "m\uD800", text: "hi" },
            { tag: "in a receiver", to: ["1", "2\uDC00"], name: "me", text: "hi" }
        ];
    }

    function test_sms_with_broken_character_refused(d) {
        Support.sendSms(d.to, d.name, d.text, info);
        compare(info.text, "The message holds a character that cannot be sent. Remove it and try again.");
        compare(info.shown, 1);
        // A whole pair goes through as usual.
        H.waitHandled(this, "/wap/interface/SmsInterface.jsp", function () {
            Support.sendSms("1", "me", "ok \uD83D\uDE00", info);
        });
        var r = H.requests("/wap/interface/SmsInterface.jsp");
        compare(r.length, 1);
        compare(H.param(r[0].form, "text"), "ok \uD83D\uDE00");
        compare(H.rows(H.sqlRows("SELECT id FROM message")).length, 1);
    }

    // Every request is bounded: a host that never answers ends the request
    // after the bound, and the page keeps what it showed. Answers over the
    // size limit end the same way.
    function test_silent_or_huge_hosts_change_nothing_data() {
        return [
            { tag: "rate query, silent", role: "service", path: "/wap/interface/QueryFreeRate.jsp", rule: { noanswer: true },
              run: function () { Support.queryRate("1", "2", info); } },
            { tag: "message, silent", role: "related", path: "/wap/interface/SmsInterface.jsp", rule: { noanswer: true },
              run: function () { Support.sendSms("1", "me", "text", info); } },
            { tag: "links, silent", role: "product", path: "/Interface/get_user_url.jsp", rule: { noanswer: true },
              run: function () { Support.loadUrls("1"); } },
            { tag: "location, silent", role: "iplookup", path: "/iplookup/iplookup.php", rule: { noanswer: true },
              run: function () { Support.getIpAddress(window); } },
            { tag: "links, 1 MB", role: "product", path: "/Interface/get_user_url.jsp",
              rule: { body: '{"register": "', pad: 1024 * 1024, tail: '"}' },
              run: function () { Support.loadUrls("1"); } },
            { tag: "message, 1 MB", role: "related", path: "/wap/interface/SmsInterface.jsp",
              rule: { body: "0,", pad: 1024 * 1024 },
              run: function () { Support.sendSms("1", "me", "text", info); } }
        ];
    }

    function test_silent_or_huge_hosts_change_nothing(d) {
        var r = { role: d.role, path: d.path };
        for (var k in d.rule)
            r[k] = d.rule[k];
        H.rule(r);
        H.waitHandled(this, d.path, d.rule.noanswer ? function () { H.withShortBound(d.run); } : d.run);
        compare(info.text, "untouched");
        compare(info.shown, 0);
        compare(window.registerUrl, "");
        compare(window.labelProvince.text, "");
        compare(smsSpy.count, 0);
        compare(H.rows(H.sqlRows("SELECT id FROM message")).length, 0);
    }
}
