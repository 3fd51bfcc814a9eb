import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// The shell's dialogs as the program draws them, with Qt Quick's raster
// renderer, where effects built on shaders draw nothing: a surface that is
// drawn only through such an effect vanishes. A surface is judged by the
// pixels of a real grab, with the dialog shown and hidden.
TestCase {
    id: test
    name: "RasterDialogs"
    when: windowShown
    width: 260
    height: 300
    visible: true

    // What the theme dialog reads of the shell.
    Item {
        id: window
        property string currentUser: ""
        function changeBackground(key) {}
    }

    Rectangle {
        anchors.fill: parent
        color: "#1E6198"
    }

    ChangeThemeDialog {
        id: themeDialog
        x: 5
        y: 20
        width: 250
        height: 180
    }

    function grabAt(points) {
        wait(50)
        var image = grabImage(test)
        return points.map(function (p) { return image.pixel(Math.round(p.x), Math.round(p.y)) })
    }

    function test_theme_dialog_surface_is_drawn() {
        // Points of the surface below the second row of thumbnails, where
        // nothing but the surface itself is drawn.
        var points = [themeDialog.mapToItem(test, themeDialog.width - 20, themeDialog.height - 12),
                      themeDialog.mapToItem(test, themeDialog.width / 2, themeDialog.height - 8)]
        var hidden = grabAt(points)
        themeDialog.show()
        tryCompare(themeDialog, "opacity", 1, 3000)
        wait(300)
        var shown = grabAt(points)
        themeDialog.hide()
        for (var i = 0; i < points.length; ++i)
            verify(!Qt.colorEqual(shown[i], hidden[i]),
                   "the dialog's surface is not drawn at " + points[i].x + "," + points[i].y)
    }
}
