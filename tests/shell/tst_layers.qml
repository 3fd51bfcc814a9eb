import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support

// What the user actually sees of main.qml: each layer of the page area is
// rendered above the window's background. A layer is judged by the pixels
// of a real grab, once with the layer shown and once without it; a layer
// drawn behind the background leaves the two grabs alike.
TestCase {
    id: test
    name: "ShellLayers"
    when: windowShown
    width: 260
    height: 590
    visible: true

    property var shell: null
    property var window: null

    function loadShell() {
        var c = Qt.createComponent("qrc:/qml/zk/vudededider/main.qml")
        compare(c.status, Component.Ready, c.errorString())
        var s = c.createObject(test)
        verify(s !== null)
        window = s
        return s
    }

    // Start-up lookups go to a closed loopback port; the shell may only go
    // once they have been answered.
    function settleWeb() {
        var xhr = new XMLHttpRequest()
        var done = false
        xhr.onreadystatechange = function () {
            if (xhr.readyState === XMLHttpRequest.DONE)
                done = true
        }
        xhr.open("GET", "http://127.0.0.1:9/settle")
        xhr.send()
        tryVerify(function () { return done }, 10000)
        wait(0)
    }

    function init() {
        Support.iniConfigData(true)
        shell = loadShell()
        tryVerify(function () {
            return shell.pageStack.currentPage !== null
                   && shell.pageStack.currentPage.objectName === "loginPage"
                   && !shell.pageStack.busy
        }, 10000, "the log-in page did not come up")
        // Any background swap has finished when the image is back at full
        // opacity with its final source.
        tryVerify(function () {
            var bg = shell.background
            return bg.opacity === 1 && bg.status !== Image.Loading
                   && (bg.pendingSource === "" || String(bg.source) === String(bg.pendingSource))
        }, 10000, "the background did not settle")
        // The form has come to rest inside the window: its probe points lie
        // inside and stand still between two looks.
        var last = ""
        tryVerify(function () {
            var page = shell.pageStack.currentPage
            var points = [centreOf(page.usernameBox), centreOf(page.passwordField)]
            var now = JSON.stringify(points)
            var still = now === last && points.every(inside)
            last = now
            return still
        }, 10000, "the log-in form did not come to rest inside the window")
    }

    function inside(p) {
        return p.x > 0 && p.x < test.width && p.y > 0 && p.y < test.height
    }

    function cleanup() {
        if (shell) {
            settleWeb()
            shell.pageStack.clear()
            shell.destroy()
        }
        shell = null
        wait(50)
    }

    // The point of `item` that the test grabs, in the test's coordinates.
    function centreOf(item) {
        return item.mapToItem(test, item.width / 2, item.height / 2)
    }

    // How many of the probe points change colour when the layer goes.
    function changedPixels(points, show, hide) {
        show()
        waitForRendering(test)
        var shown = grabImage(test)
        hide()
        waitForRendering(test)
        var hidden = grabImage(test)
        show()
        var changed = 0
        for (var i = 0; i < points.length; ++i) {
            var x = Math.round(points[i].x), y = Math.round(points[i].y)
            if (!Qt.colorEqual(shown.pixel(x, y), hidden.pixel(x, y)))
                ++changed
        }
        return changed
    }

    function test_layerAboveBackground_data() {
        return [
            { tag: "log-in form", layer: "page" },
            { tag: "page backdrop", layer: "backdrop" },
        ]
    }

    function test_layerAboveBackground(data) {
        var page = shell.pageStack.currentPage
        var points = [centreOf(page.usernameBox), centreOf(page.passwordField)]
        for (var i = 0; i < points.length; ++i)
            verify(inside(points[i]), "probe point outside the window")
        var changed
        if (data.layer === "page") {
            changed = changedPixels(points,
                                    function () { page.opacity = 1 },
                                    function () { page.opacity = 0 })
        } else {
            // The backdrop alone, without the page in front of it.
            page.opacity = 0
            changed = changedPixels(points,
                                    function () { shell.pagestackbgVisible = true },
                                    function () { shell.pagestackbgVisible = false })
            page.opacity = 1
        }
        compare(changed, points.length, "layer not visible above the background")
    }
}
