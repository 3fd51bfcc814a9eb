import QtQuick 2.15

// A bar that shows while its area moves and fades when it stops.
Item {
    id: scrollBar

    property Flickable scrollArea
    property int orientation: Qt.Vertical

    readonly property bool vertical: orientation === Qt.Vertical
    readonly property real size: vertical ? height : width
    readonly property real position: scrollArea ? (vertical ? scrollArea.visibleArea.yPosition
                                                            : scrollArea.visibleArea.xPosition) : 0
    readonly property real pageRatio: scrollArea ? (vertical ? scrollArea.visibleArea.heightRatio
                                                             : scrollArea.visibleArea.widthRatio) : 0
    readonly property bool moving: scrollArea ? (vertical ? scrollArea.movingVertically
                                                          : scrollArea.movingHorizontally) : false

    // Where the handle starts and how long it is along the bar.
    readonly property real handlePos: Math.max(2, position * size)
    readonly property real handleLength: {
        var y = position * size
        if (y > 3)
            return Math.min(pageRatio * size, Math.ceil(size - 3 - y))
        return pageRatio * size + y
    }

    opacity: 0

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.3
    }

    BorderImage {
        id: handle
        objectName: "handle"
        source: "image://theme/scrollbar"
        border { left: 1; top: 1; right: 1; bottom: 1 }
        x: scrollBar.vertical ? 2 : scrollBar.handlePos
        y: scrollBar.vertical ? scrollBar.handlePos : 2
        width: scrollBar.vertical ? scrollBar.width - 4 : scrollBar.handleLength
        height: scrollBar.vertical ? scrollBar.handleLength : scrollBar.height - 4
    }

    states: State {
        name: "visible"
        when: scrollBar.moving
        PropertyChanges { target: scrollBar; opacity: 1.0 }
    }
    transitions: Transition {
        from: "visible"; to: ""
        NumberAnimation { properties: "opacity"; duration: 600 }
    }
}
