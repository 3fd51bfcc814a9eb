import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// Push button and tick box.
Item {
    id: scene
    width: 400
    height: 300

    Button { id: button; x: 10; y: 10 }
    Flickable {
        id: flick
        x: 10; y: 100; width: 100; height: 100
        contentHeight: 400
        CheckBox { id: check; x: 40; y: 40 }
    }

    SignalSpy { id: buttonClicked; target: button; signalName: "clicked" }
    SignalSpy { id: checkClicked; target: check; signalName: "clicked" }

    TestCase {
        name: "Inputs"
        when: windowShown

        function init() {
            button.text = "OK"
            button.checkable = false
            button.checked = false
            check.isChecked = false
            flick.contentY = 0
            buttonClicked.clear()
            checkClicked.clear()
            mouseMove(scene, 390, 290)
        }

        function test_button_size_follows_caption_data() {
            return [
                { tag: "short caption keeps the minimum", text: "OK" },
                { tag: "long caption", text: "A much longer caption than the minimum allows for" },
            ]
        }

        function test_button_size_follows_caption(data) {
            button.text = data.text
            var w = 0, h = 0
            for (var i = 0; i < button.children.length; ++i)
                if (button.children[i].paintedWidth !== undefined) {
                    w = button.children[i].paintedWidth
                    h = button.children[i].paintedHeight
                }
            compare(button.width, Math.max(w + 20, 110))
            compare(button.height, Math.max(h + 12, 23))
            if (data.text === "OK")
                compare(button.width, 110)
        }

        function test_button_click_toggles_when_checkable_data() {
            return [
                { tag: "plain", checkable: false, checked: false },
                { tag: "checkable", checkable: true, checked: true },
            ]
        }

        function test_button_click_toggles_when_checkable(data) {
            button.checkable = data.checkable
            mouseClick(button)
            compare(buttonClicked.count, 1)
            compare(button.checked, data.checked)
        }

        function test_checked_button_keeps_pressed_look_under_the_mouse() {
            button.checkable = true
            mouseClick(button)
            mouseMove(button, button.width / 2, button.height / 2)
            compare(button.state, "pressed")
            mouseClick(button)
            compare(button.checked, false)
            compare(button.state, "highlighted")
        }

        function test_checkbox_press_and_release_reports_new_state() {
            mousePress(check)
            compare(check.isChecked, true)
            compare(checkClicked.count, 0)
            mouseRelease(check)
            compare(checkClicked.count, 1)
            compare(checkClicked.signalArguments[0][0], true)
            mouseClick(check)
            compare(checkClicked.signalArguments[1][0], false)
        }

        function test_checkbox_press_taken_by_scrolling_parent_is_undone() {
            mousePress(check, 8, 8)
            compare(check.isChecked, true)
            for (var i = 1; i <= 10; ++i)
                mouseMove(check, 8, 8 - 10 * i)
            mouseRelease(check, 8, -92)
            verify(flick.contentY > 0)
            compare(check.isChecked, false)
            compare(checkClicked.count, 0)
        }
    }
}
