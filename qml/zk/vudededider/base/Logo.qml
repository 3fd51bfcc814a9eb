import QtQuick 2.15

// At rest the back image shows; the header's logo box turns it to the front
// while hovered.
Flipable {
    id: logo

    property bool flipped: false

    MeeGoTouchStyle { id: style }

    front: Image {
        anchors.centerIn: parent
        width: logo.width
        height: logo.height
        source: style.icon("zk")
    }
    back: Image {
        anchors.centerIn: parent
        width: logo.width
        height: logo.height
        source: style.icon("lo")
    }

    transform: Rotation {
        id: rotation
        origin.x: logo.width / 2
        origin.y: logo.height / 2
        axis { x: 0; y: 1; z: 0 }
        angle: 0
    }

    states: State {
        name: "front"
        when: !logo.flipped
        PropertyChanges { target: rotation; angle: 180 }
    }

    transitions: Transition {
        NumberAnimation { target: rotation; property: "angle"; duration: 500 }
    }
}
