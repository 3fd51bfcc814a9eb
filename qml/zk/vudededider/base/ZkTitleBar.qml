import QtQuick 2.15

// The 25-pixel title bar: drags the window, double click maximises or
// restores, and the minimise, maximise and close buttons.
Item {
    id: bar
    height: 25
    width: parent ? parent.width : 260

    property alias titleText: title.text
    property var wm: null
    readonly property alias isMaximized: maxButton.isMaximized

    MeeGoTouchStyle { id: style }

    function toggleMaximized() {
        if (maxButton.isMaximized)
            mainWindow.normalize()
        else
            mainWindow.showMaximizeAndResize()
        maxButton.isMaximized = !maxButton.isMaximized
    }

    Text {
        id: title
        x: 10
        z: 2
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Zorvik - Phone")
        font.pixelSize: 13
        font.bold: true
        color: "white"
    }

    MouseArea {
        anchors.fill: parent
        onPositionChanged: if (pressed && bar.wm) bar.wm.dragPointMove(mouse.x, mouse.y)
        onReleased: if (bar.wm) bar.wm.resetMove()
        onDoubleClicked: bar.toggleMaximized()
    }

    component TitleButton: Item {
        id: tb
        property string image
        property int imageX
        property int imageY
        property int hitWidth
        property int highlightX
        property bool closeKind: false
        property alias pressed: hit.pressed
        signal clicked

        anchors.fill: parent

        Rectangle {
            x: tb.highlightX
            y: 1
            z: -1
            width: tb.hitWidth
            height: 23
            opacity: hit.containsMouse || hit.pressed ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 250 } }
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: tb.closeKind ? (hit.pressed ? "#9A483A" : "#D85741")
                                        : (hit.pressed ? "#1096CB" : "#2FB7F1")
                }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            x: tb.highlightX - 1
            y: 1
            width: 1
            height: 23
            gradient: Gradient {
                GradientStop { position: 0; color: "#60FFFFFF" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Image {
            id: img
            x: tb.imageX + (hit.pressed ? 1 : 0)
            y: tb.imageY + (hit.pressed ? 1 : 0)
            width: 18
            height: 18
            source: style.icon(tb.image)
        }
        MouseArea {
            id: hit
            objectName: tb.objectName + "Area"
            x: tb.imageX + 9 - width / 2
            y: tb.imageY + 9 - height / 2
            width: tb.hitWidth
            height: 23
            hoverEnabled: true
            onClicked: tb.clicked()
        }
    }

    TitleButton {
        id: closeButton
        objectName: "closeButton"
        closeKind: true
        image: "sclose"
        imageX: bar.width - 29
        imageY: 2
        hitWidth: 36
        highlightX: bar.width - 37
        onClicked: Qt.quit()
    }
    TitleButton {
        id: maxButton
        objectName: "maximizeButton"
        property bool isMaximized: false
        image: isMaximized ? "restore" : "maximize"
        imageX: bar.width - 60
        imageY: 2
        hitWidth: 28
        highlightX: bar.width - 65
        onClicked: bar.toggleMaximized()
    }
    TitleButton {
        id: minButton
        objectName: "minimizeButton"
        image: "minimize"
        imageX: bar.width - 88
        imageY: 5
        hitWidth: 28
        highlightX: bar.width - 93
        onClicked: mainWindow.hide()
    }
}
