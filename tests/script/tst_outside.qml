import QtQuick 2.15
import QtTest 1.2
import ZkNative 1.0 as Native
import "../../qml/zk/vudededider/base/javascripts/outside.js" as Outside
import "../../qml/zk/vudededider/base"
import "helpers.js" as H

// Values from outside the program: links are opened only when they are web
// pages, a caller's number is read from its address whatever its display
// name holds, and markup in a news item shows as words, fetching nothing.
TestCase {
    id: tc
    name: "outside"
    when: windowShown
    width: 400
    height: 400

    function leakUrl(what) {
        return Native.ServiceHosts.webProduct + "/leak/" + what;
    }

    function leaks() {
        return H.requests().filter(function (r) { return r.path.indexOf("/leak/") === 0; })
            .map(function (r) { return r.path; });
    }

    function init() {
        H.resetWeb();
    }

    function test_only_web_links_open_data() {
        return [
            { tag: "a file", url: "file:///etc/passwd", opened: false },
            { tag: "a file, upper case", url: "FILE:///etc/passwd", opened: false },
            { tag: "a share", url: "smb://host/share", opened: false },
            { tag: "ftp", url: "ftp://host/x", opened: false },
            { tag: "script", url: "javascript:alert(1)", opened: false },
            { tag: "no scheme", url: "/etc/passwd", opened: false },
            { tag: "empty", url: "", opened: false },
            { tag: "a scheme without a host", url: "http:/etc/passwd", opened: false },
            { tag: "a line break inside", url: "http://reg.example/a\nfile:///etc/passwd", opened: false },
            { tag: "http", url: "http://reg.example/me", opened: true },
            { tag: "https, blanks around", url: "  https://reg.example/buy ", opened: true }
        ];
    }

    function test_only_web_links_open(d) {
        var before = testHelper.openedLinks().length;
        var refused = testHelper.countLines("Links: refused to open");
        compare(Outside.openLink(d.url, "a test link"), d.opened);
        var now = testHelper.openedLinks();
        compare(now.length - before, d.opened ? 1 : 0, String(now));
        compare(testHelper.countLines("Links: refused to open") - refused, d.opened ? 0 : 1);
    }

    ListModel { id: news }
    ListView {
        id: newsList
        width: 400
        height: 400
        model: news
        delegate: NewsDelegate {}
    }

    function viewLink() {
        return findNamed(newsList.contentItem, "viewLink");
    }

    function findNamed(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var f = findNamed(item.children[i], name);
            if (f)
                return f;
        }
        return null;
    }

    // A news item whose link names a file and whose words carry an image:
    // a click on "View" opens nothing and the image is never fetched.
    function test_news_item_link_and_markup() {
        news.clear();
        news.append({ title: "<b>T</b>", link: " file:///etc/passwd ", pubDate: "today",
                      description: "<p>Words <img src='" + leakUrl("news") + "'> &amp; more</p>" });
        tryVerify(function () { return viewLink() !== null; }, 5000);
        var link = viewLink();
        var before = testHelper.openedLinks().length;
        // What a click on the word does.
        link.linkActivated("#");
        compare(testHelper.openedLinks().length, before, "nothing opened");
        compare(testHelper.countLines("Links: refused to open a news item (file:)"), 1);
        var texts = [];
        (function collect(item) {
            if (item.text !== undefined && item.font !== undefined && item !== link)
                texts.push({ text: item.text, format: item.textFormat });
            for (var i = 0; i < item.children.length; ++i)
                collect(item.children[i]);
        })(newsList.contentItem);
        verify(texts.some(function (t) { return t.text === "Words & more" && t.format === Text.PlainText; }),
               JSON.stringify(texts));
        // A request of our own on the same host marks the point by which
        // an image fetch would have arrived.
        var xhrDone = false;
        var xhr = new XMLHttpRequest();
        xhr.onreadystatechange = function () { if (xhr.readyState === XMLHttpRequest.DONE) xhrDone = true; };
        xhr.open("GET", Native.ServiceHosts.webProduct + "/settle");
        xhr.send();
        tryVerify(function () { return xhrDone; }, 10000);
        compare(leaks(), []);
    }

    function test_caller_number_from_its_address_data() {
        return [
            { tag: "plain", remote: "\"13912345678\" <sip:13912345678@127.0.0.1:5060>", number: "13912345678" },
            { tag: "no display name", remote: "<sip:5551234@host>", number: "5551234" },
            { tag: "bare address", remote: "sip:5551234@host;tag=x", number: "5551234" },
            { tag: "@ and markup in the name",
              remote: "\"x@<img src='http://127.0.63.9:8080/x'><b>B\" <sip:5551234@127.0.0.1>", number: "5551234" },
            { tag: "quote and <sip: inside the name",
              remote: "\"a\\\"<sip:666@evil> b\" <sip:5551234@h>", number: "5551234" },
            { tag: "unquoted name", remote: "Alice Li <sip:5551234@h>", number: "5551234" },
            { tag: "user parameters", remote: "<sip:5551234;phone-context=x@h>", number: "5551234" },
            { tag: "sips", remote: "<sips:777@h>", number: "777" },
            { tag: "nothing usable", remote: "garbage", number: "" }
        ];
    }

    function test_caller_number_from_its_address(d) {
        compare(Outside.callerNumber(d.remote), d.number);
    }

    function test_markup_for_rich_text_hosts_is_escaped() {
        compare(Outside.escaped("<img src='x'>&\"B\""), "&lt;img src=&#39;x&#39;&gt;&amp;&quot;B&quot;");
        compare(Outside.escaped(null), "");
    }
}
