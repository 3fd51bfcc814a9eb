import QtQuick 2.15

// A thin bar along a list's right edge while it moves.
Item {
    id: indicator

    property Flickable target
    property color color: "#5f5f5f"
    property real showOpacity: 0.7
    property real hideOpacity: 0.0

    parent: target ? target.parent : null
    width: 10
    z: target ? target.z + 1 : 1
    anchors {
        top: target ? target.top : undefined
        bottom: target ? target.bottom : undefined
        right: target ? target.right : undefined
        rightMargin: 4
    }
    opacity: hideOpacity

    function show() {
        hideTimer.stop()
        if (target && target.contentHeight > target.height)
            opacity = showOpacity
    }

    function hide() {
        hideTimer.stop()
        opacity = hideOpacity
    }

    function autoHide() {
        hideTimer.restart()
    }

    Behavior on opacity { NumberAnimation { duration: 750 } }

    Timer {
        id: hideTimer
        interval: 2000
        onTriggered: indicator.hide()
    }

    Connections {
        target: indicator.target
        function onMovementStarted() { indicator.show() }
        function onMovementEnded() { indicator.autoHide() }
    }

    Rectangle {
        objectName: "bar"
        width: parent.width
        color: indicator.color
        y: indicator.target ? indicator.target.visibleArea.yPosition * indicator.height : 0
        height: indicator.target ? indicator.target.visibleArea.heightRatio * indicator.height : 0
    }
}
