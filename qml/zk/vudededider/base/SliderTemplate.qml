import QtQuick 2.15
import QtQml 2.15
import com.meego 1.0
import Qt.labs.Mx 1.0
import "."

// Value, geometry and dragging of a slider; the concrete slider supplies
// the groove, value track, handle and value bubble.
Item {
    id: slider

    property int orientation: Qt.Horizontal
    property alias minimumValue: range.minimumValue
    property alias maximumValue: range.maximumValue
    property alias stepSize: range.stepSize
    property alias value: range.value
    property alias inverted: range.inverted
    property alias pressed: mouseArea.pressed
    property alias platformMouseAnchors: mouseArea.anchors
    property string valueIndicatorText: formatValue(range.value)
    property bool valueIndicatorVisible: false
    property real valueIndicatorMargin: 1
    property string valueIndicatorPosition: orientation === Qt.Vertical ? "Left" : "Top"

    property Item __grooveItem
    property Item __valueTrackItem
    property Item __handleItem
    property Item __valueIndicatorItem

    // Mouse margins of the concrete slider's style.
    property real __mouseMarginLeft: 0
    property real __mouseMarginRight: 0
    property real __mouseMarginTop: 0
    property real __mouseMarginBottom: 0

    property bool __decimals: false
    property bool __indicatorShown: false
    readonly property real __handleWidth: __handleItem ? __handleItem.width : 0
    readonly property real __handleHeight: __handleItem ? __handleItem.height : 0

    function formatValue(v) {
        return __decimals ? Number(v).toFixed(2) : v
    }

    implicitWidth: orientation === Qt.Vertical ? __handleHeight : 150
    implicitHeight: orientation === Qt.Vertical ? 150 : __handleHeight

    RangeModel {
        id: range
        minimumValue: 0.0
        maximumValue: 1.0
        stepSize: 0.0
        value: 0
        positionAtMinimum: slider.__handleWidth / 2
        positionAtMaximum: contents.width - slider.__handleWidth / 2
        onValueChanged: if (Math.floor(value) !== value) slider.__decimals = true
        onMinimumChanged: slider.__decimals = false
        onMaximumChanged: slider.__decimals = false
        onStepSizeChanged: slider.__decimals = false
    }

    Item {
        id: contents
        width: slider.orientation === Qt.Vertical ? slider.height : slider.width
        height: slider.orientation === Qt.Vertical ? slider.width : slider.height
        rotation: slider.orientation === Qt.Vertical ? -90 : 0
        anchors.centerIn: parent

        // The mouse drags this twin; the visible handle follows it.
        Item {
            id: fakeHandle
            width: slider.__handleWidth
            height: slider.__handleHeight
            anchors.verticalCenter: parent.verticalCenter
        }

        MouseArea {
            id: mouseArea
            property real oldPosition: 0
            anchors {
                fill: parent
                leftMargin: slider.__mouseMarginLeft
                rightMargin: slider.__mouseMarginRight
                topMargin: slider.__mouseMarginTop
                bottomMargin: slider.__mouseMarginBottom
            }
            drag.target: fakeHandle
            drag.axis: Drag.XAxis
            drag.minimumX: range.positionAtMinimum - fakeHandle.width / 2
            drag.maximumX: range.positionAtMaximum - fakeHandle.width / 2

            onPressed: {
                oldPosition = range.position
                var target = mouse.x + slider.__mouseMarginLeft
                target = Math.max(range.positionAtMinimum, Math.min(range.positionAtMaximum, target))
                if (Math.abs(target - range.position) > fakeHandle.width / 2)
                    range.position = target
                indicatorDelay.restart()
            }
            onReleased: {
                indicatorDelay.stop()
                slider.__indicatorShown = false
            }
            onCanceled: {
                indicatorDelay.stop()
                slider.__indicatorShown = false
                range.position = oldPosition
            }
        }
    }

    Binding {
        target: range; property: "position"
        value: fakeHandle.x + fakeHandle.width / 2
        when: mouseArea.drag.active
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: fakeHandle; property: "x"
        value: range.position - fakeHandle.width / 2
        when: !mouseArea.drag.active
        restoreMode: Binding.RestoreNone
    }

    // The visible handle trails the twin, except while it is dragged.
    Item {
        id: handleFollower
        x: fakeHandle.x
        Behavior on x {
            enabled: !mouseArea.drag.active
            NumberAnimation { duration: 150; easing.type: Easing.OutSine }
        }
    }

    Timer {
        id: indicatorDelay
        interval: 100
        onTriggered: slider.__indicatorShown = true
    }

    // Side of the bubble as seen on screen; a vertical slider turns it.
    function __indicatorSide() {
        var p = valueIndicatorPosition
        if (orientation !== Qt.Vertical)
            return p
        return { "Right": "Bottom", "Top": "Right", "Bottom": "Left", "Left": "Top" }[p] || p
    }

    Component.onCompleted: {
        if (__grooveItem) {
            __grooveItem.parent = contents
            __grooveItem.x = Qt.binding(function () { return slider.__handleWidth / 2 })
            __grooveItem.width = Qt.binding(function () { return contents.width - slider.__handleWidth })
            __grooveItem.y = Qt.binding(function () { return (contents.height - __grooveItem.height) / 2 })
        }
        if (__valueTrackItem) {
            __valueTrackItem.parent = contents
            __valueTrackItem.y = Qt.binding(function () { return (contents.height - __valueTrackItem.height) / 2 })
            __valueTrackItem.x = Qt.binding(function () {
                return range.inverted ? __handleItem.x + slider.__handleWidth / 2 : slider.__handleWidth / 2
            })
            __valueTrackItem.width = Qt.binding(function () {
                var centre = __handleItem.x + slider.__handleWidth / 2
                return range.inverted ? contents.width - slider.__handleWidth / 2 - centre
                                      : centre - slider.__handleWidth / 2
            })
        }
        if (__handleItem) {
            __handleItem.parent = contents
            __handleItem.y = Qt.binding(function () { return (contents.height - __handleItem.height) / 2 })
            __handleItem.x = Qt.binding(function () { return handleFollower.x })
        }
        if (__valueIndicatorItem) {
            __valueIndicatorItem.parent = slider
            __valueIndicatorItem.visible = Qt.binding(function () {
                return slider.valueIndicatorVisible && slider.__indicatorShown
            })
            __valueIndicatorItem.x = Qt.binding(function () {
                var h = __handleItem.mapToItem(slider, 0, 0)
                var hw = slider.orientation === Qt.Vertical ? __handleItem.height : __handleItem.width
                var side = slider.__indicatorSide()
                if (side === "Left")
                    return h.x - __valueIndicatorItem.width - slider.valueIndicatorMargin
                if (side === "Right")
                    return h.x + hw + slider.valueIndicatorMargin
                return h.x + (hw - __valueIndicatorItem.width) / 2
            })
            __valueIndicatorItem.y = Qt.binding(function () {
                var h = __handleItem.mapToItem(slider, 0, 0)
                var hh = slider.orientation === Qt.Vertical ? __handleItem.width : __handleItem.height
                var top = slider.orientation === Qt.Vertical ? h.y - hh : h.y
                var side = slider.__indicatorSide()
                if (side === "Top")
                    return top - __valueIndicatorItem.height - slider.valueIndicatorMargin
                if (side === "Bottom")
                    return top + hh + slider.valueIndicatorMargin
                return top + (hh - __valueIndicatorItem.height) / 2
            })
        }
    }
}
