import QtQuick 2.15
import Qt.labs.components 1.0
import Qt.labs.Mx 1.0

// A delayed bubble that hangs below the area it explains.
TopLevelItem {
    id: tooltip

    property string text: ""
    property bool shown: false

    keepInside: true
    width: label.implicitWidth + 22
    height: label.implicitHeight + 16

    // Horizontal room for the bubble, in the lifted layer's coordinates:
    // the top-level parent's extent. Taken when the bubble is about to show,
    // since the area may have moved since it was last shown.
    property real __roomLeft: -Infinity
    property real __roomRight: Infinity

    // The bubble is wider than the area it hangs under (a 20-px header
    // button, say); keeping the area inside is not enough, the bubble itself
    // must not stick out of the window.
    function __measureRoom() {
        var layer = tooltip.__helper
        var top = layer.parent
        if (!top) {
            __roomLeft = -Infinity
            __roomRight = Infinity
            return
        }
        __roomLeft = layer.mapFromItem(top, 0, 0).x
        __roomRight = layer.mapFromItem(top, top.width, 0).x
    }

    Item {
        id: bubbleRoot
        objectName: "tooltipArea"
        width: tooltip.width
        height: tooltip.height
        visible: false
        scale: 0
        transformOrigin: Item.Top

        BorderImage {
            id: bubble
            objectName: "bubble"
            source: "image://theme/infobar-background"
            border { left: 11; right: 11; top: 4; bottom: 4 }
            height: 25
            width: Math.min(label.implicitWidth + 22, tooltip.__roomRight - tooltip.__roomLeft)
            anchors.top: parent.bottom
            // Centred on the area, moved just enough to stay in the room.
            x: Math.max(tooltip.__roomLeft,
                        Math.min((parent.width - width) / 2, tooltip.__roomRight - width))

            Text {
                id: label
                anchors.centerIn: parent
                width: Math.min(implicitWidth, bubble.width)
                textFormat: Text.PlainText
                text: tooltip.text
                color: "#000000"
                elide: Text.ElideRight
            }
        }
    }

    states: State {
        name: "shown"
        when: tooltip.shown && tooltip.text !== ""
    }
    transitions: [
        Transition {
            to: "shown"
            SequentialAnimation {
                PauseAnimation { duration: 800 }
                ScriptAction { script: tooltip.__measureRoom() }
                PropertyAction { target: bubbleRoot; property: "visible"; value: true }
                NumberAnimation { target: bubbleRoot; property: "scale"; to: 1; duration: 150; easing.type: Easing.OutSine }
            }
        },
        Transition {
            from: "shown"
            SequentialAnimation {
                NumberAnimation { target: bubbleRoot; property: "scale"; to: 0; duration: 150; easing.type: Easing.InSine }
                PropertyAction { target: bubbleRoot; property: "visible"; value: false }
            }
        }
    ]
}
