import QtQuick 2.15

// The icon button of the tool bar.
Rectangle {
    id: button

    property url icon: ""
    property url iconDown: ""
    property bool iconFill: false
    property int iconFillMode: Image.PreserveAspectFit
    property bool hasBackground: true
    property string bgSourceUp: "image://theme/button"
    property string bgSourceDn: "image://theme/button-pressed"
    property bool active: true
    property bool pressed: false

    signal clicked()

    color: "transparent"
    width: icon != "" ? 30 : 160
    height: icon != "" ? 30 : 80
    opacity: active ? 1.0 : 0.5

    // Without a size of its own the button wraps its icon.
    Component.onCompleted: {
        if (width === 0 || height === 0) {
            width = Qt.binding(function () { return image.paintedWidth + 20 })
            height = Qt.binding(function () { return image.paintedHeight + 20 })
        }
    }

    BorderImage {
        id: background
        anchors.fill: parent
        visible: button.hasBackground
        source: button.pressed ? button.bgSourceDn : button.bgSourceUp
        border { left: 10; top: 10; right: 10; bottom: 10 }
    }

    Image {
        id: image
        objectName: "icon"
        anchors.centerIn: parent
        width: button.iconFill ? button.width : 30
        height: button.iconFill ? button.height : 30
        fillMode: button.iconFillMode
        source: button.pressed && button.iconDown != "" ? button.iconDown : button.icon

        RotationAnimation on rotation {
            id: turn
            running: false
            from: 0; to: 360
            duration: 900
        }
    }

    MouseArea {
        anchors.fill: button.hasBackground ? button : image
        hoverEnabled: true
        onEntered: turn.restart()
        onExited: turn.stop()
        onPressed: button.pressed = true
        onCanceled: button.pressed = false
        // Released anywhere, the press still counts.
        onReleased: {
            button.pressed = false
            button.clicked()
        }
    }
}
