import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// The level slider maps values to handle positions and back.
Item {
    id: scene
    width: 400
    height: 200

    Slider {
        id: slider
        x: 50; y: 80
        width: 225
        minimumValue: 0
        maximumValue: 100
        stepSize: 1
        valueIndicatorVisible: true
    }

    SignalSpy { id: valueChanged; target: slider; signalName: "valueChanged" }

    TestCase {
        name: "Slider"
        when: windowShown

        function handleCentre() {
            var h = findChild(slider, "handle")
            return h.x + h.width / 2
        }

        function init() {
            slider.stepSize = 1
            slider.maximumValue = 100
            slider.value = 1
            valueChanged.clear()
        }

        function test_values_map_to_handle_positions_data() {
            // The handle runs from half its width to the width less half of it.
            return [
                { tag: "minimum", value: 0, centre: 12.5 },
                { tag: "middle", value: 50, centre: 112.5 },
                { tag: "maximum", value: 100, centre: 212.5 },
                { tag: "above the range", value: 150, centre: 212.5 },
            ]
        }

        function test_values_map_to_handle_positions(data) {
            slider.value = data.value
            tryVerify(function () { return Math.abs(handleCentre() - data.centre) < 0.01 }, 2000,
                      "handle at " + handleCentre())
            compare(valueChanged.count, 1)
        }

        function test_click_far_from_the_handle_jumps_and_steps() {
            mousePress(slider, 12.5 + 60.3 * 2, slider.height / 2)
            compare(slider.value, 60)
            // The bubble comes after a moment, with a whole number.
            var bubble = findChild(slider, "valueIndicator")
            tryCompare(bubble, "visible", true)
            compare(findChild(slider, "valueIndicatorText").text, "60")
            mouseRelease(slider, 12.5 + 60.3 * 2, slider.height / 2)
            compare(bubble.visible, false)
            tryVerify(function () { return Math.abs(handleCentre() - (12.5 + 120)) < 0.01 })
        }

        function test_press_on_the_handle_does_not_move_it() {
            slider.value = 50
            tryVerify(function () { return Math.abs(handleCentre() - 112.5) < 0.01 })
            mouseClick(slider, 112.5 + 5, slider.height / 2)
            compare(slider.value, 50)
        }

        function test_dragging_changes_the_value() {
            slider.value = 10
            tryVerify(function () { return Math.abs(handleCentre() - 32.5) < 0.01 })
            mouseDrag(slider, 32.5, slider.height / 2, 100, 0)
            verify(slider.value > 40 && slider.value < 70, "value " + slider.value)
            compare(Math.round(slider.value), slider.value)
        }

        function test_decimals_follow_the_value_until_the_range_changes() {
            slider.stepSize = 0
            slider.value = 35.5
            compare(slider.valueIndicatorText, "35.50")
            slider.value = 40
            compare(slider.valueIndicatorText, "40.00")
            slider.maximumValue = 90
            compare(slider.valueIndicatorText, "40")
        }
    }
}
