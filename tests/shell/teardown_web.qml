import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support

// main.qml going away with web requests still on the wire (a reload on a
// language change, the end of the program): no answer may reach the script
// of the tree that sent it. The fake web service holds the answers back
// long enough for the shell to go first.
TestCase {
    id: test
    name: "ShellTeardown"
    when: windowShown
    width: 260
    height: 590
    visible: true

    // The script library reaches the shell by this name.
    property var window: null

    readonly property int answerDelay: 3

    function control(method, path, body) {
        return testHelper.control(method, path, body === undefined ? "" : JSON.stringify(body))
    }

    function arrived(path) {
        return JSON.parse(control("GET", "/requests")).filter(function (r) {
            return r.path === path
        }).length
    }

    function loadShell() {
        var c = Qt.createComponent("qrc:/qml/zk/vudededider/main.qml")
        compare(c.status, Component.Ready, c.errorString())
        var s = c.createObject(test)
        verify(s !== null)
        window = s
        return s
    }

    function init() {
        Support.iniConfigData(true)
        control("POST", "/reset", {})
        control("POST", "/rule", { path: "/late.jsp", delay: answerDelay, body: "late" })
    }

    function test_pendingAnswers_data() {
        return [
            { tag: "shell destroyed", destroyShell: true },
            { tag: "shell kept", destroyShell: false },
        ]
    }

    function test_pendingAnswers(data) {
        var shell = loadShell()
        tryVerify(function () { return shell.pendingRequests.length === 0 }, 15000,
                  "start-up requests left listed")

        var answers = []
        var sent = [
            Support.request("GET", "service", "/late.jsp", [], null,
                            function (text) { answers.push("GET " + text) }, null, true),
            Support.request("POST", "related", "/late.jsp", [["a", "1"]], null,
                            function (text) { answers.push("POST " + text) }, null, true),
        ]
        compare(shell.pendingRequests.length, 2)
        tryVerify(function () { return arrived("/late.jsp") === 2 }, 15000,
                  "the requests did not reach the web service")

        if (!data.destroyShell) {
            tryVerify(function () { return answers.length === 2 }, 15000 + answerDelay * 1000)
            compare(shell.pendingRequests.length, 0, "answered requests left listed")
            shell.destroy()
            tryVerify(function () { return window === null }, 10000)
            return
        }

        shell.destroy()
        tryVerify(function () { return window === null }, 10000, "the shell was not destroyed")
        for (var i = 0; i < sent.length; ++i)
            verify(!sent[i].active(), "request left on the wire")

        // A request of our own on the same held-back path, sent after them,
        // is answered after theirs would have been.
        var done = false
        var probe = new XMLHttpRequest()
        probe.onreadystatechange = function () {
            if (probe.readyState === XMLHttpRequest.DONE)
                done = true
        }
        probe.open("GET", Support.hostOf("service") + "/late.jsp")
        probe.send()
        tryVerify(function () { return done }, 15000 + answerDelay * 1000)
        compare(probe.responseText, "late")
        wait(0)
        compare(answers.length, 0, answers.join(", "))
    }
}
