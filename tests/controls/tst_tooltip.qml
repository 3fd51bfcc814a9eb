import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// Tooltips come late and show above everything, unclipped.
Item {
    id: scene
    width: 300
    height: 300

    Item {
        id: clipper
        x: 20; y: 20; width: 150; height: 40
        clip: true
        Button { id: button; text: "Call"; tooltipText: "Call the number" }
    }
    Rectangle { id: cover; x: 0; y: 60; width: 300; height: 100; z: 5; color: "grey" }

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
            mouseMove(scene, 290, 290)
            wait(600)
            compare(bubble.visible, false)

            mouseMove(button, 10, 10)
            tryCompare(bubble, "visible", true, 3000)
            tryCompare(bubble.parent, "scale", 1)
            // Lifted out of the clipping parent, above its new siblings.
            compare(tip.__helper.parent, scene.parent)
            compare(tip.__helper.parent.parent, null)
            // A sibling of the page stacked above it, so neither the clipping
            // parent nor the grey cover hide it.
            verify(tip.__helper.z > scene.z)
            verify(tip.__helper.visible)
            var p = bubble.mapToItem(scene, 0, bubble.height)
            verify(p.y > clipper.y + clipper.height, "bubble bottom at " + p.y)
            mouseMove(scene, 290, 290)
            tryCompare(bubble, "visible", false)
        }

        function test_press_keeps_the_tooltip_away_until_the_mouse_leaves() {
            var bubble = bubbleOf(tooltipOf(button))
            mouseMove(button, 10, 10)
            mousePress(button, 10, 10)
            mouseRelease(button, 10, 10)
            wait(1200)
            compare(bubble.visible, false)
            mouseMove(scene, 290, 290)
        }
    }
}
