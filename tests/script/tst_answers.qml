import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/answers.js" as Answers

// The readers of the service's answer forms, each read as data.
TestCase {
    name: "answers"

    function test_literals_data() {
        return [
            { tag: "json", text: '{"a":1,"b":"x","c":[true,false,null]}', expect: '{"a":1,"b":"x","c":[true,false,null]}' },
            { tag: "loose names and quotes", text: "{records:[{nodeid:1001, name:'Li'}]}", expect: '{"records":[{"nodeid":1001,"name":"Li"}]}' },
            { tag: "escapes", text: '{"s":"\\u4e2d\\"q\\\\"}', expect: '{"s":"中\\"q\\\\"}' },
            { tag: "negative and decimal", text: "{rate:0.25, free_minute:-1, minute:'12'}", expect: '{"rate":0.25,"free_minute":-1,"minute":"12"}' },
            { tag: "trailing comma and semicolon", text: "{a:[1,2,],};", expect: '{"a":[1,2]}' },
            { tag: "unclosed", text: "{a:1", expect: undefined },
            { tag: "call inside", text: "{a: f()}", expect: undefined },
            { tag: "text after", text: "{a:1} alert(1)", expect: undefined },
            { tag: "plain text", text: "0|OK", expect: undefined },
            { tag: "empty", text: "", expect: undefined }
        ];
    }

    function test_literals(d) {
        var v = Answers.parseLiteral(d.text);
        compare(v === undefined ? undefined : JSON.stringify(v), d.expect);
    }

    function test_prototype_member_stays_data() {
        var v = Answers.parseLiteral('{"__proto__": {"polluted": 1}, "ok": 2}');
        compare(v.ok, 2);
        compare(v.polluted, undefined);
        compare(({}).polluted, undefined);
    }

    function test_script_values_data() {
        return [
            { tag: "object", text: 'var remote_ip_info = {"province":"P","city":"C","isp":"I"};', name: "remote_ip_info", expect: '{"province":"P","city":"C","isp":"I"}' },
            { tag: "text", text: 'var data = "0|OK";', name: "data", expect: '"0|OK"' },
            { tag: "single quotes, no blanks", text: "var data='1|Bad|';", name: "data", expect: '"1|Bad|"' },
            { tag: "code after the value is ignored", text: 'var data = "0"; Qt.quit(); data = "1|x|";', name: "data", expect: '"0"' },
            { tag: "function call", text: 'var data = (function(){ return "0"; })();', name: "data", expect: undefined },
            { tag: "expression", text: 'var data = "0" + Qt.quit();', name: "data", expect: undefined },
            { tag: "other variable", text: 'var other = "0";', name: "data", expect: undefined },
            { tag: "longer name", text: 'var xdata = "0";', name: "data", expect: undefined },
            { tag: "comparison is no assignment", text: 'if (data == "0") {}', name: "data", expect: undefined },
            { tag: "no semicolon at the end", text: 'var data = "0|OK"', name: "data", expect: '"0|OK"' }
        ];
    }

    function test_script_values(d) {
        var v = Answers.scriptValue(d.text, d.name);
        compare(v === undefined ? undefined : JSON.stringify(v), d.expect);
    }

    function test_status_texts_data() {
        return [
            { tag: "zero alone", text: "0", ok: true, message: "" },
            { tag: "zero with text", text: "0|Welcome|x", ok: true, message: "" },
            { tag: "failure, three pieces", text: "1|Bad password|more", ok: false, message: "Bad password" },
            { tag: "failure, two pieces", text: "7|Locked", ok: false, message: "Locked" },
            { tag: "failure without bar", text: "1 Bad", unreadable: true },
            { tag: "empty", text: "", unreadable: true }
        ];
    }

    function test_status_texts(d) {
        var s = Answers.statusText(d.text);
        if (d.unreadable) {
            compare(s, null);
            return;
        }
        compare(s.ok, d.ok);
        compare(s.message, d.message);
    }

    function test_sms_status_texts_data() {
        return [
            { tag: "sent", text: "0,Sent", code: "0", message: "Sent" },
            { tag: "refused", text: "3,No credit,x", code: "3", message: "No credit" },
            { tag: "no comma", text: "0 Sent", unreadable: true }
        ];
    }

    function test_sms_status_texts(d) {
        var s = Answers.smsStatusText(d.text);
        if (d.unreadable) {
            compare(s, null);
            return;
        }
        compare(s.code, d.code);
        compare(s.message, d.message);
    }

    function test_free_days_data() {
        return [
            { tag: "zero alone", text: "0", expect: [] },
            { tag: "unclosed only entry", text: "0|1;30;x", expect: [] },
            { tag: "two entries", text: "0|1;30;x&2;10;y&", expect: ["30", "10"] },
            { tag: "piece after last & is no entry", text: "0|1;30;x&2;10;y", expect: ["30"] },
            { tag: "failure", text: "1|Bad|", expect: null }
        ];
    }

    function test_free_days(d) {
        compare(Answers.freeDays(d.text), d.expect);
    }
}
