import QtQuick 2.15

// Push button of the call views: a small image on a translucent plate.
Item {
    id: root
    property string text: "Text"
    property bool checkable: false
    property bool checked: false
    property url backgroundImage
    property url activeImage
    property url hoverImage
    property string tooltipText: ""
    property color gradientA: "#60FFFFFF"
    property color gradientB: "transparent"
    property color gradientC: "#60FFFFFF"
    readonly property bool pressed: mouse.pressed
    readonly property bool down: mouse.pressed || checked

    // A press keeps the tooltip away until the mouse has left once.
    property bool tooltipBlocked: false

    signal clicked()

    width: 111
    height: 37

    Common { id: common }

    Rectangle {
        anchors.centerIn: parent
        width: Math.max(0, root.width - 20)
        height: root.height
        radius: 5
        border.width: 1
        border.color: "#60FFFFFF"
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.gradientA }
            GradientStop { position: root.down ? 0.6 : 0.5; color: root.gradientB }
            GradientStop { position: 1.0; color: root.gradientC }
        }
    }

    // The shadow is a sibling rather than a layer effect, so the image
    // still shows where effects cannot be drawn.
    PageShadow {
        anchors.fill: face
        source: face
        offset: root.down ? Qt.point(0, 0) : Qt.point(2, 2)
    }

    Image {
        id: face
        width: 30
        height: 30
        anchors.centerIn: parent
        source: root.backgroundImage.toString() === "" ? "image://theme/button" : root.backgroundImage
        sourceSize: Qt.size(30, 30)
    }

    Text {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: root.pressed ? 1 : 0
        anchors.verticalCenterOffset: root.pressed ? 1 : 0
        text: root.text
        font.pixelSize: common.fontSize
        color: common.fontColor
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onPressed: root.tooltipBlocked = true
        onContainsMouseChanged: if (!containsMouse) root.tooltipBlocked = false
        onClicked: root.click()
    }

    TooltipLoader {
        anchors.fill: parent
        text: root.tooltipText
        shown: mouse.containsMouse && !root.tooltipBlocked
    }

    function click() {
        if (checkable)
            checked = !checked;
        clicked();
    }
}
