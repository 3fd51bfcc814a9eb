import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// Tooltips come late and show above everything, unclipped, inside a window
// as narrow as the program's.
Item {
    id: scene
    width: 260
    height: 300

    Item {
        id: clipper
        x: 20; y: 20; width: 150; height: 40
        clip: true
        Button { id: button; text: "Call"; tooltipText: "Call the number" }
    }
    Rectangle { id: cover; x: 0; y: 60; width: 260; height: 100; z: 5; color: "grey" }

    // The account header's small buttons, hard at both edges of the window.
    Row {
        x: 0; y: 200; z: 2
        SubItemButton { id: leftmost; width: 20; height: 20; text: ""; tooltipText: "Free Days:30+10" }
        SubItemButton { width: 20; height: 20; text: ""; tooltipText: "Charge" }
    }
    Row {
        anchors.right: parent.right; y: 200; z: 2
        SubItemButton { width: 20; height: 20; text: ""; tooltipText: "Add Contact" }
        SubItemButton { id: rightmost; width: 20; height: 20; text: ""; tooltipText: "Show Mobile" }
    }

    Item {
        id: host
        x: 200; y: 200; width: 40; height: 20
        TooltipLoader { id: loader }
    }

    TestCase {
        name: "Tooltip"
        when: windowShown

        function tooltipOf(b) {
            return findChild(b, "tooltipLoader").item
        }

        function bubbleOf(tip) {
            return findChild(tip.__helper, "bubble")
        }

        function test_loader_creates_a_tooltip_only_with_text() {
            compare(loader.item, null)
            loader.text = "Hello"
            verify(loader.item !== null)
            compare(loader.item.text, "Hello")
            loader.text = ""
            compare(loader.item, null)
        }

        function test_short_hover_shows_nothing_long_hover_shows_on_top() {
            var tip = tooltipOf(button)
            verify(tip)
            var bubble = bubbleOf(tip)
            verify(bubble)
            mouseMove(button, 10, 10)
            wait(400)
            mouseMove(scene, 250, 290)
            wait(600)
            compare(bubble.visible, false)

            mouseMove(button, 10, 10)
            tryCompare(bubble, "visible", true, 3000)
            tryCompare(bubble.parent, "scale", 1)
            // Lifted out of the clipping parent into the root object, above
            // the root's other children, so neither the clipping parent nor
            // the grey cover hide it.
            compare(tip.__helper.parent, scene)
            verify(tip.__helper.z > cover.z)
            verify(tip.__helper.visible)
            var p = bubble.mapToItem(scene, 0, bubble.height)
            verify(p.y > clipper.y + clipper.height, "bubble bottom at " + p.y)
            mouseMove(scene, 250, 290)
            tryCompare(bubble, "visible", false)
        }

        // A bubble wider than its 20-px button stays whole inside the
        // window, also at the window's edges; one with room stays centred.
        function test_header_bubbles_stay_inside_the_window_data() {
            return [
                { tag: "leftmost", button: leftmost, text: "Free Days:30+10" },
                { tag: "rightmost", button: rightmost, text: "Show Mobile" },
                { tag: "with room", button: button, text: "Call the number" },
            ]
        }

        function test_header_bubbles_stay_inside_the_window(data) {
            var tip = tooltipOf(data.button)
            verify(tip)
            var bubble = bubbleOf(tip)
            mouseMove(data.button, 10, 10)
            tryCompare(bubble, "visible", true, 3000)
            tryCompare(bubble.parent, "scale", 1)
            var left = bubble.mapToItem(scene, 0, 0).x
            var right = bubble.mapToItem(scene, bubble.width, 0).x
            verify(left >= 0, data.tag + ": bubble from " + left)
            verify(right <= scene.width, data.tag + ": bubble to " + right)
            compare(bubble.width, bubble.children[0].implicitWidth + 22, "the whole text fits")
            if (data.tag === "with room") {
                var centre = data.button.mapToItem(scene, data.button.width / 2, 0).x
                fuzzyCompare((left + right) / 2, centre, 1)
            }
            mouseMove(scene, 250, 290)
            tryCompare(bubble, "visible", false)
        }

        function test_press_keeps_the_tooltip_away_until_the_mouse_leaves() {
            var bubble = bubbleOf(tooltipOf(button))
            mouseMove(button, 10, 10)
            mousePress(button, 10, 10)
            mouseRelease(button, 10, 10)
            wait(1200)
            compare(bubble.visible, false)
            mouseMove(scene, 250, 290)
        }
    }
}
