import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/answers.js" as Answers
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// The readers of the service's answer forms, each read as data, and the
// limits on what a request takes in.
TestCase {
    name: "answers"

    FakeWindow { id: window }
    InfoItem { id: info }

    function init() {
        H.resetWeb();
        window.currentUser = H.user;
        window.sessionPassword = testHelper.canary;
        window.messages = [];
        info.text = "untouched";
    }

    // An answer of exactly its request's limit is read; one byte more is
    // refused, whether the answer declares its length or not.
    function test_limits_held_where_answers_are_read_data() {
        var rate = { role: "service", path: "/wap/interface/QueryFreeRate.jsp", limit: 64 * 1024,
                     head: '{"minute":"', tail: '","rate":0.1,"free_minute":0}',
                     run: function () { Support.queryRate(H.user, "1", info); },
                     // The figure cut to its length, ending in the mark of the cut.
                     read: function () {
                         return info.text === "Rate:0.1 Left Minutes:" + new Array(32).join("x") + "\u2026";
                     } };
        var book = { role: "service", path: "/chs/phonebook/query-cus-phonebook.jsp", limit: 16 * 1024 * 1024,
                     head: '{"records":[{"name":"Big","e164":"555","nodeid":7,"memo":"', tail: '"}]}',
                     run: function () { Support.load(H.user, testHelper.canary); },
                     read: function () {
                         return H.rows(H.sqlRows("SELECT name FROM contacts WHERE e164 = '555'")).length === 1;
                     } };
        var out = [];
        [["rate", rate], ["phone book", book]].forEach(function (kind) {
            [false, true].forEach(function (noLength) {
                [0, 1].forEach(function (over) {
                    var c = {};
                    for (var k in kind[1])
                        c[k] = kind[1][k];
                    c.tag = kind[0] + (over ? ", one byte over" : ", at the limit")
                        + (noLength ? ", no length" : "");
                    c.over = over;
                    c.noLength = noLength;
                    out.push(c);
                });
            });
        });
        return out;
    }

    function test_limits_held_where_answers_are_read(d) {
        Support.createSipcontactsTable();
        H.sql("DELETE FROM contacts");
        H.rule({ role: d.role, path: d.path, body: d.head, tail: d.tail,
                 pad: d.limit - d.head.length - d.tail.length + d.over, no_length: d.noLength });
        H.waitHandled(this, d.path, d.run);
        compare(d.read(), d.over === 0);
    }

    // The bytes one reading asks of the allocator, from a collected heap:
    // every string the reader cuts out or copies is counted, whatever else
    // the machine is doing.
    function readingWork(text) {
        gc();
        var before = testHelper.allocatedBytes();
        verify(Answers.parseLiteral(text) !== undefined);
        return testHelper.allocatedBytes() - before;
    }

    function bookOf(bytes) {
        var record = "{name:'n',e164:'13800138000',department:'d',nodeid:1},";
        return "{records:[" + new Array(Math.floor(bytes / record.length) + 1).join(record) + "]}";
    }

    // Reading grows with the answer, not with its square: eight times the
    // answer costs eight times the work when reading is linear, and sixty
    // times and more when the reader copies what follows at each step. The
    // bound lies between the two. The first reading also pays for compiling
    // the reader, and a collection may fall into any one: the least of two
    // readings of each size counts.
    function test_reading_cost_grows_in_proportion() {
        var small = bookOf(8 * 1024);
        var large = bookOf(64 * 1024);
        readingWork(small);
        var wSmall = Math.min(readingWork(small), readingWork(small));
        var wLarge = Math.min(readingWork(large), readingWork(large));
        console.log("reading 8 KB asked the allocator for", wSmall, "bytes, 64 KB for", wLarge);
        verify(wSmall > 0, "the runner counts what is allocated");
        verify(wLarge <= 16 * wSmall, "8 KB asked for " + wSmall + " bytes, 64 KB for " + wLarge);
    }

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

    // The reader walks the text once: an answer of many tokens and a string
    // of many escapes read whole; the result is the same whether the
    // answer is strict JSON or the looser notation.
    function test_large_answers_read_whole_data() {
        var strict = [];
        var loose = [];
        for (var i = 0; i < 20000; ++i) {
            strict.push('{"name":"n' + i + '","e164":"1380' + i + '","nodeid":' + i + '}');
            loose.push("{name:'n" + i + "',e164:'1380" + i + "',nodeid:" + i + "}");
        }
        return [
            { tag: "strict", text: '{"records":[' + strict.join(",") + "]}" },
            { tag: "loose", text: "{records:[" + loose.join(",") + "]}" },
            { tag: "loose with comments and blanks", text: "{ /* book */ records : [\n" + loose.join(" ,\n// x\n") + " ] }" }
        ];
    }

    function test_large_answers_read_whole(d) {
        var v = Answers.parseLiteral(d.text);
        verify(v !== undefined, "read");
        compare(v.records.length, 20000);
        compare(v.records[19999].name, "n19999");
        compare(v.records[19999].nodeid, 19999);
        var escapes = new Array(50001).join("\\u4e2d") ;
        var s = Answers.parseLiteral("{s:'" + escapes + "x'}").s;
        compare(s.length, 50001);
        compare(s.charAt(49999), "中");
    }

    // Numbers and strings of the looser notation, token by token.
    function test_loose_tokens_data() {
        return [
            { tag: "hex", text: "[0x1F, -0x10]", expect: "[31,-16]" },
            { tag: "fraction forms", text: "[1., .5, +2, 1e3, 2E-2]", expect: "[1,0.5,2,1000,0.02]" },
            { tag: "exponent without digits", text: "[1e]", expect: undefined },
            { tag: "lone dot", text: "[.]", expect: undefined },
            { tag: "escapes", text: "['a\\x41\\u0042\\n\\'q']", expect: '["aAB\\n\'q"]' },
            { tag: "bad escape", text: "['\\u12g4']", expect: undefined },
            { tag: "escape at the end", text: "['abc\\", expect: undefined },
            { tag: "names with digits and dollars", text: "{$a1:1,_b:2}", expect: '{"$a1":1,"_b":2}' },
            { tag: "bare word", text: "{a:yes}", expect: undefined },
            { tag: "line break in a string", text: "['a\nb']", expect: undefined }
        ];
    }

    function test_loose_tokens(d) {
        var v = Answers.parseLiteral(d.text);
        compare(v === undefined ? undefined : JSON.stringify(v), d.expect);
    }

    // Nesting far deeper than any answer has ends in "unreadable", not in
    // a crash of the program.
    function test_deep_nesting_is_unreadable() {
        var depth = 200000;
        var open = new Array(depth + 1).join("[");
        var close = new Array(depth + 1).join("]");
        compare(Answers.parseLiteral(open + close), undefined);
        compare(Answers.parseLiteral(new Array(depth + 1).join("{a:") + "1" + new Array(depth + 1).join("}")),
                undefined);
    }

    function test_member_named_proto_is_dropped_data() {
        return [
            { tag: "spelt out", text: '{"__proto__": {"polluted": 1}, "ok": 2}' },
            { tag: "escaped", text: '{"\\u005f_proto__": {"polluted": 1}, "ok": 2}' },
            { tag: "deep in a list", text: '{"ok": 2, "records": [{"a": 1}, {"\\u005f\\u005fproto__": {"polluted": 1}}]}' }
        ];
    }

    function test_member_named_proto_is_dropped(d) {
        var v = Answers.parseLiteral(d.text);
        compare(v.ok, 2);
        compare(v.polluted, undefined);
        var inner = v.records ? v.records[1] : v;
        compare(inner.polluted, undefined);
        // Dropped, however it was spelt, as the reader of the looser notation drops it.
        verify(!Object.prototype.hasOwnProperty.call(inner, "__proto__"), "a member named __proto__ kept");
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

    // A text as a log can print it: the halves of surrogate pairs and the
    // mark of the cut as escapes.
    function escapedCodes(t) {
        return t.replace(/[\uD800-\uDFFF\u2026]/g, function (c) {
            return "\\u" + c.charCodeAt(0).toString(16).toUpperCase();
        });
    }

    // A cut lands before, inside or after a character outside the basic
    // plane (two UTF-16 units): the character stays whole or goes whole,
    // for a value kept (cut) as for a text shown with the mark (shortened).
    function test_cut_keeps_characters_whole_data() {
        var smile = "\uD83D\uDE00";
        var text = "ab" + smile + "cd";
        return [
            { tag: "kept, cut before the character", fn: "cut", text: text, max: 2, expect: "ab" },
            { tag: "kept, cut between its halves", fn: "cut", text: text, max: 3, expect: "ab" },
            { tag: "kept, cut after the character", fn: "cut", text: text, max: 4, expect: "ab" + smile },
            { tag: "kept, the character first, cut between its halves", fn: "cut", text: smile + "ab", max: 1,
              expect: "" },
            { tag: "shown, mark before the character", fn: "shortened", text: text, max: 3, expect: "ab\u2026" },
            { tag: "shown, mark between its halves", fn: "shortened", text: text, max: 4, expect: "ab\u2026" },
            { tag: "shown, mark after the character", fn: "shortened", text: text, max: 5,
              expect: "ab" + smile + "\u2026" },
            { tag: "shown, the character first, mark between its halves", fn: "shortened", text: smile + "ab",
              max: 2, expect: "\u2026" },
            { tag: "shown, two characters, mark between the second's halves", fn: "shortened",
              text: smile + smile + "ab", max: 4, expect: smile + "\u2026" }
        ];
    }

    function test_cut_keeps_characters_whole(d) {
        var t = Support[d.fn](d.text, d.max);
        compare(escapedCodes(t), escapedCodes(d.expect), d.fn + " at " + d.max);
        verify(t.length <= d.max, "at most " + d.max + " units: " + t.length);
    }
}
