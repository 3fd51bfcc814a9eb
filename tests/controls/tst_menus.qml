import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// The settings menu, its action list, the tool bar and its icon button.
Item {
    id: scene
    width: 260
    height: 590

    ContextMenu {
        id: menu
        content: ActionMenu {
            id: actions
            model: ["Settings", "Logout", "Quit"]
            payload: ["setup", "logout", "quit"]
        }
    }

    Item {
        id: loose
        ActionMenu { id: single; model: ["Only"] }
        ActionMenu { id: wide; model: ["W".repeat(200)] }
    }

    BottomToolBar {
        id: bar
        parent: scene
        height: 40
        IconButton {
            id: iconButton
            x: 20; y: 5
            icon: "image://theme/show-settings"
            iconDown: "image://theme/show-settings-active"
        }
    }

    SignalSpy { id: triggered; target: actions; signalName: "triggered" }
    SignalSpy { id: iconClicked; target: iconButton; signalName: "clicked" }

    TestCase {
        name: "Menus"
        when: windowShown

        function cleanup() {
            if (menu.visible) {
                menu.hide()
                tryCompare(menu, "visible", false)
            }
            triggered.clear()
            iconClicked.clear()
        }

        function arrow() { return findChild(menu, "menuArrow") }

        function test_forced_bottom_arrow_at_the_left_edge() {
            menu.forceFingerMode = 3
            menu.show()
            menu.setPosition(0, 500)
            tryCompare(menu, "x", 5)   // 2 % of the window's narrower side
            compare(arrow().x, 5)
            verify(String(arrow().source).indexOf("menu-arrow-south") >= 0)
            compare(menu.y + menu.height, 500 - 14)
            verify(!menu.fogMaskVisible)
            verify(menu.fogClickable)
        }

        function test_point_near_the_right_edge_turns_the_arrow_right() {
            menu.forceFingerMode = -1
            menu.show()
            menu.setPosition(240, 300)
            verify(String(arrow().source).indexOf("menu-arrow-east") >= 0)
            tryCompare(menu, "x", 240 - 15 - menu.width)
            compare(menu.x + arrow().x, 240 - 15 + menu.width - menu.width)
            compare(menu.baseX, 240 / 260)
        }

        function test_point_with_room_keeps_the_arrow_left() {
            menu.forceFingerMode = -1
            menu.show()
            menu.setPosition(10, 300)
            verify(String(arrow().source).indexOf("menu-arrow-west") >= 0)
            tryCompare(menu, "x", 10)
            compare(arrow().x, 0)
        }

        function test_choosing_an_action_reports_its_row() {
            menu.forceFingerMode = 3
            menu.show()
            menu.setPosition(0, 500)
            tryCompare(menu, "opacity", 1)
            tryCompare(menu, "x", 5)
            var rows = findChild(actions, "menuText")
            verify(rows)
            // The second row: the list lays its rows one under another.
            var rowHeight = actions.contentHeight / 3
            mouseClick(actions, 40, rowHeight * 1.5)
            compare(triggered.count, 1)
            compare(triggered.signalArguments[0][0], 1)
            compare(actions.selectedIndex, 1)
            compare(actions.payload[actions.selectedIndex], "logout")
        }

        function test_separators_and_width_data() {
            return [
                { tag: "one row", menu: "single", separators: 0, width: 120, elided: false },
                { tag: "a text wider than 468", menu: "wide", separators: 0, width: 500, elided: true },
                { tag: "three rows", menu: "actions", separators: 2, width: -1, elided: false },
            ]
        }

        function test_separators_and_width(data) {
            var m = data.menu === "single" ? single : data.menu === "wide" ? wide : actions
            if (m === actions) {
                menu.show()
                tryCompare(menu, "opacity", 1)
            }
            var count = 0
            var texts = []
            function walk(item) {
                for (var i = 0; i < item.children.length; ++i) {
                    var c = item.children[i]
                    if (c.objectName === "menuSeparator" && c.visible)
                        ++count
                    if (c.objectName === "menuText")
                        texts.push(c)
                    walk(c)
                }
            }
            walk(m)
            compare(count, data.separators)
            if (data.width > 0)
                compare(m.width, data.width)
            if (data.menu === "wide")
                compare(texts[0].truncated, data.elided)
        }

        function test_tool_bar_hide_keeps_it_on_screen() {
            bar.show()
            verify(bar.visible)
            verify(bar.activeFocus)
            bar.hide()
            verify(bar.visible)
            verify(!bar.activeFocus)
        }

        function test_icon_button_release_outside_still_clicks() {
            bar.show()
            mousePress(iconButton)
            verify(iconButton.pressed)
            compare(String(findChild(iconButton, "icon").source), "image://theme/show-settings-active")
            mouseMove(scene, 200, 300)
            mouseRelease(scene, 200, 300)
            verify(!iconButton.pressed)
            compare(iconClicked.count, 1)
        }
    }
}
