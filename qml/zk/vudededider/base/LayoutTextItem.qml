import QtQuick 2.15

// A text whose size is its painted size within the given limits.
Text {
    id: root

    property real minWidth: 0
    property real maxWidth: 10000
    property real minHeight: 0
    property real maxHeight: 10000
    property real dynamicWidth: 0
    property real dynamicHeight: 0

    width: dynamicWidth
    height: dynamicHeight

    function clamp(v, lo, hi) {
        return Math.max(0, Math.max(lo, Math.min(hi, v)))
    }

    function recompute() {
        dynamicWidth = clamp(twin.paintedWidth, minWidth, maxWidth)
        dynamicHeight = clamp(twin.paintedHeight, minHeight, maxHeight)
    }

    // Measures the unconstrained text, so the item's own size never feeds
    // back into what it measures.
    Text {
        id: twin
        visible: false
        text: root.text
        font: root.font
        textFormat: root.textFormat
        onPaintedWidthChanged: root.recompute()
        onPaintedHeightChanged: root.recompute()
    }

    onTextChanged: recompute()
    onFontChanged: recompute()
    onMinWidthChanged: recompute()
    onMaxWidthChanged: recompute()
    onMinHeightChanged: recompute()
    onMaxHeightChanged: recompute()
    Component.onCompleted: recompute()
}
