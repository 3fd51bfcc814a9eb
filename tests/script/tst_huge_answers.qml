import QtQuick 2.15
import QtTest 1.2
import ZkNative 1.0 as Native
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support
import "helpers.js" as H

// Answers far longer than any the service sends, streamed without a
// Content-Length from each host: reading stops at the request's limit, the
// program's memory stays near it, the request fails with a line in the log
// (and a word to the user where one is due), and the program goes on
// answering.
TestCase {
    name: "hugeAnswers"

    FakeWindow { id: window }
    InfoItem { id: info }

    // A tebibyte, more than the fake host can stream while a test runs: an
    // answer that does not end, which the program must stop reading and
    // leave behind.
    readonly property real endless: 1024 * 1024 * 1024 * 1024
    // Room for what a request costs besides its answer (the decoded text,
    // the script engine's garbage, the network layer's buffers).
    readonly property int marginKiB: 48 * 1024

    function init() {
        H.resetWeb();
        window.currentUser = H.user;
        window.sessionPassword = testHelper.canary;
        window.labelProvince.text = "";
        window.registerUrl = "";
        window.messages = [];
        info.text = "untouched";
        info.shown = 0;
    }

    function feedAddress(path) {
        return String(Native.ServiceHosts.webProduct).replace(/^[a-z]+:\/\//, "") + path;
    }

    function test_endless_answer_read_up_to_the_limit_data() {
        var cannotRead = "The service sent an answer that could not be read. Please try again later.";
        return [
            { tag: "location, at every start", role: "iplookup", path: "/iplookup/iplookup.php", limit: 64,
              run: function () { Support.getIpAddress(window); },
              after: function () { compare(window.labelProvince.text, ""); } },
            { tag: "log-in", role: "service", path: "/chs/login.jsp", limit: 64,
              run: function () { Support.login(H.user, testHelper.canary, false, info, window, info); },
              after: function () { compare(info.text, cannotRead); } },
            { tag: "phone book", role: "service", path: "/chs/phonebook/query-cus-phonebook.jsp", limit: 16384,
              run: function () { Support.load(H.user, testHelper.canary); },
              after: function () {
                  compare(window.messages, ["The phone book on the server is larger than 16 MB and was not loaded."]);
              } },
            { tag: "message", role: "related", path: "/wap/interface/SmsInterface.jsp", limit: 64,
              run: function () { Support.sendSms("1", "me", "text", info); },
              after: function () { compare(info.shown, 0); } },
            { tag: "links", role: "product", path: "/Interface/get_user_url.jsp", limit: 64,
              run: function () { Support.loadUrls("1"); },
              after: function () { compare(window.registerUrl, ""); } },
            // Sent at once, as fast as the host can, while the window's
            // thread stands still right after the request has gone out (a
            // busy machine): the network thread must not read it unbounded
            // before it is told the buffer.
            { tag: "links, answered at once", role: "product", path: "/Interface/get_user_url.jsp", limit: 64,
              atOnce: true,
              run: function () { Support.loadUrls("1"); },
              after: function () { compare(window.registerUrl, ""); } },
            { tag: "links, redirected", role: "product", path: "/Interface/get_user_url.jsp",
              movedTo: "/Interface/moved.jsp", limit: 64,
              run: function () { Support.loadUrls("1"); },
              after: function () { compare(window.registerUrl, ""); } },
            { tag: "news feed", role: "product", path: "/rss/1/01.xml", limit: 1024,
              run: function () {
                  Support.fetchFeed(feedAddress("/rss/1/01.xml"), function () { info.text = "read"; },
                                    function (reason) { info.text = reason; });
              },
              after: function () { compare(info.text, "too large"); } }
        ];
    }

    // A news site that never answers ends like a silent service host: the
    // request fails after the same time-out.
    function test_silent_feed_times_out() {
        H.rule({ role: "product", path: "/rss/1/02.xml", noanswer: true });
        var reason = "";
        H.waitHandled(this, "/rss/1/02.xml", function () {
            H.withShortBound(function () {
                Support.fetchFeed(feedAddress("/rss/1/02.xml"), function () { reason = "read"; },
                                  function (r) { reason = r; });
            });
        });
        compare(reason, "timeout");
    }

    // What the kernel may buffer of one connection on both ends, plus the
    // network layer's own read buffers: a client that reads no more of an
    // answer leaves the host at most this much more to send.
    function socketBuffers() {
        function most(name) {
            return Number(testHelper.readFileLatin1("/proc/sys/net/ipv4/" + name).trim().split(/\s+/)[2]);
        }
        return most("tcp_rmem") + most("tcp_wmem") + 1024 * 1024;
    }

    function streamOn(path) {
        var all = H.streams(path);
        return all.length ? all[all.length - 1] : null;
    }

    function test_endless_answer_read_up_to_the_limit(d) {
        var bound = socketBuffers();
        // The endless answer comes from where the request is sent on to, if anywhere.
        var streamed = d.movedTo || d.path;
        if (d.movedTo)
            H.rule({ role: d.role, path: d.path, redirect: d.movedTo });
        var answer = { role: d.role, path: streamed, body: "", pad: endless, no_length: true };
        if (!d.atOnce)
            answer.hold = "endless";
        H.rule(answer);
        var logged = testHelper.countLines("Support: answer too large, dropped: " + d.path + " ");
        var handled = H.handledCount(d.path);
        var before = testHelper.residentKiB();
        verify(before > 0, "the system tells the resident size");
        verify(testHelper.resetPeakMemory(), "the peak can be measured from here");
        if (d.atOnce)
            testHelper.stallAfterRequestStart(streamed, bound, 2000);
        d.run();
        if (!d.atOnce)
            tryVerify(function () { return H.requests(streamed).length > 0; }, 30000,
                      "the request on " + streamed + " arrived");
        // The answer is let go while this thread does nothing: the script
        // reads none of it, so the network thread must stop reading on its
        // own, whenever the answer began, before it has taken more than the
        // buffers hold.
        var held = JSON.parse(testHelper.controlBlocking("POST", "/stream",
                                                         JSON.stringify({ path: streamed, hold: "endless",
                                                                         bound: bound })));
        verify(held.stalled, "the network thread read " + held.sent + " bytes of an endless answer on "
               + streamed + " that the script did not read (" + JSON.stringify(held) + ")");
        tryVerify(function () { return H.handledCount(d.path) > handled; }, 30000, "answer on " + d.path + " handled");
        var atDrop = streamOn(streamed).sent;
        var grown = testHelper.peakResidentKiB() - before;
        console.log("huge answer,", d.tag + ": the program grew by", grown, "KiB at most");
        verify(grown < d.limit + marginKiB, "the program grew by " + grown + " KiB");
        compare(testHelper.countLines("Support: answer too large, dropped: " + d.path + " "), logged + 1);
        d.after();
        // Still answering at once, whether or not the host still streams the
        // dropped answer: the next request, on a host that behaves, is read.
        H.waitHandled(this, "/wap/interface/QueryFreeRate.jsp", function () { Support.queryRate(H.user, "1", info); });
        compare(info.text, "Rate:0.1 Left Minutes:120");
        // The dropped answer's connection is closed: the host got rid of no
        // more of it than the buffers hold.
        tryVerify(function () { return streamOn(streamed).ended; }, 30000, "the endless answer on " + streamed + " ended");
        var after = streamOn(streamed).sent - atDrop;
        console.log("huge answer,", d.tag + ": the host had sent", held.sent, "bytes unread,", after, "after the drop");
        verify(after <= bound, "the host streamed " + after + " bytes on " + streamed + " after the answer was dropped");
    }
}
