import QtQuick 2.15
import QtTest 1.2
import Qt.labs.Mx 1.0 as Mx
import "qrc:/qml/zk/vudededider/base"

// Drop shadows read back pixel by pixel: beside the item they shadow, as an
// item's layer effect, and the pages' own shadowed controls. Run on the
// raster renderer (the program's own) and, for comparison, through OpenGL.
Rectangle {
    id: scene
    width: 400
    height: 300
    color: "white"

    // A hard shadow, so that its pixels are exact: no blur, opaque blue,
    // 10 px right and down, under a red square.
    Item {
        id: hard
        x: 20; y: 20; width: 60; height: 60
        Mx.DropShadow {
            id: hardShadow
            anchors.fill: hardBox
            source: hardBox
            blurRadius: 0
            color: "#0000ff"
            offset: Qt.point(10, 10)
        }
        Rectangle { id: hardBox; width: 40; height: 40; color: "#ff0000" }
    }

    // The pages' shadow: blur 10, "#60000000", 3 px right and down.
    Item {
        x: 120; y: 20; width: 100; height: 100
        PageShadow {
            id: pageShadow
            anchors.fill: soft
            source: soft
        }
        Rectangle { id: soft; x: 20; y: 20; width: 40; height: 40; color: "#ff0000" }
    }

    // As a layer effect the item is drawn through the effect: it must show,
    // the right way up, with its shadow.
    Column {
        id: layered
        x: 260; y: 20; width: 40
        layer.enabled: true
        layer.effect: Mx.DropShadow {
            blurRadius: 0
            color: "#0000ff"
            offset: Qt.point(10, 10)
        }
        Rectangle { width: 40; height: 20; color: "#ff0000" }
        Rectangle { width: 40; height: 20; color: "#00ff00" }
    }

    // A shadowed control of the in-call panel.
    InCallButton {
        id: button
        x: 40; y: 160
        imgsource: "icon-m-common-volume-w"
        imgWidth: 32
        imgHeight: 32
    }

    TestCase {
        name: "Shadows"
        when: windowShown

        function pixelAt(x, y) {
            return grabImage(scene).pixel(x, y)
        }

        function same(c, hex) {
            return Qt.colorEqual(c, hex)
        }

        function test_hard_shadow_lies_under_and_beside_the_item() {
            tryVerify(function () { return same(pixelAt(20 + 45, 20 + 45), "#0000ff") }, 5000,
                      "the shadow shows beyond the item's corner")
            compare(pixelAt(20 + 5, 20 + 5).toString(), "#ff0000", "the item stays over its shadow")
            compare(pixelAt(20 + 45, 20 + 5).toString(), "#ffffff", "nothing above the offset shadow")
            compare(pixelAt(20 + 5, 20 + 45).toString(), "#ffffff", "nothing left of it")
            compare(pixelAt(20 + 49, 20 + 49).toString(), "#0000ff", "the shadow's last pixel")
            compare(pixelAt(20 + 51, 20 + 51).toString(), "#ffffff", "and no further")
        }

        function test_page_shadow_is_soft_and_offset() {
            // The square lies at (140, 40) to (180, 80); unblurred, its
            // shadow would end hard at x 183.
            tryVerify(function () { return pixelAt(182, 60).r < 0.95 }, 5000, "a shadow right of the square")
            var right = pixelAt(182, 60)
            var left = pixelAt(137, 60)
            verify(right.r < left.r, "the shadow lies to the right: " + right + " " + left)
            verify(Qt.colorEqual(right, Qt.rgba(right.r, right.r, right.r, 1)), "grey: " + right)
            // Across the hard edge the shadow falls off in a ramp: lighter
            // at every step outwards, in many steps, and reaching beyond.
            var img = grabImage(scene)
            var ramp = []
            for (var x = 181; x <= 196; ++x)
                ramp.push(Math.round(255 * img.pixel(x, 60).r))
            var steps = 0
            for (var i = 1; i < ramp.length; ++i) {
                verify(ramp[i] >= ramp[i - 1], "lighter outwards: " + ramp)
                if (ramp[i] > ramp[i - 1])
                    ++steps
            }
            verify(steps >= 8, "a soft edge, not a hard one: " + ramp)
            verify(ramp[186 - 181] < 250, "the shadow reaches past its hard edge: " + ramp)
            verify(ramp[0] > 159, "lighter than the shadow's full colour at its edge: " + ramp)
            verify(Qt.colorEqual(pixelAt(215, 60), "#ffffff"), "nothing past the blur")
            compare(pixelAt(160, 60).toString(), "#ff0000")
        }

        function test_layer_effect_draws_item_and_shadow() {
            tryVerify(function () { return same(pixelAt(260 + 45, 20 + 45), "#0000ff") }, 5000,
                      "the layer's shadow shows")
            compare(pixelAt(260 + 20, 20 + 5).toString(), "#ff0000", "the item's top, on top")
            compare(pixelAt(260 + 20, 20 + 35).toString(), "#00ff00", "its bottom below")
        }

        // The in-call icons are white on white here: whatever is not white
        // around the button is its shadow, below and right of the icon.
        function shadowPixels(img, x0, y0, x1, y1) {
            var n = 0
            for (var y = y0; y < y1; ++y)
                for (var x = x0; x < x1; ++x)
                    if (img.pixel(x, y).r < 0.98)
                        ++n
            return n
        }

        function test_control_casts_its_shadow() {
            var icon = button.children[1]
            tryCompare(icon, "status", Image.Ready)
            // The icon lies at (48, 168) to (80, 200).
            tryVerify(function () { return shadowPixels(grabImage(scene), 40, 160, 100, 220) > 20 }, 5000,
                      "the icon casts a shadow")
            var img = grabImage(scene)
            compare(shadowPixels(img, 30, 150, 100, 160), 0, "none above the icon")
            compare(shadowPixels(img, 30, 150, 40, 220), 0, "none left of it")
        }

        function test_shadow_is_blurred_once_per_size() {
            if (GraphicsInfo.api !== GraphicsInfo.Software)
                skip("only the raster renderer blurs on the processor")
            var image = hardShadow.children[0].item
            tryVerify(function () { return image.blurCount > 0 })
            var blurred = image.blurCount
            hard.x += 5
            hardShadow.color = "#00ffff"
            tryVerify(function () { return same(pixelAt(25 + 45, 20 + 45), "#00ffff") })
            compare(image.blurCount, blurred, "moving or recolouring blurs nothing again")
            hardBox.width = 30
            tryVerify(function () { return image.blurCount === blurred + 1 })
            tryVerify(function () { return same(pixelAt(25 + 45, 20 + 45), "#ffffff") })
            compare(pixelAt(25 + 35, 20 + 45).toString(), "#00ffff")
        }
    }
}
