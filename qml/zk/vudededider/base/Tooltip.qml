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
            width: label.implicitWidth + 22
            anchors.top: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter

            Text {
                id: label
                anchors.centerIn: parent
                width: Math.min(implicitWidth, bubble.width)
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
