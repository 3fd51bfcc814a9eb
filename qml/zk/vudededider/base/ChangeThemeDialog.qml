import QtQuick 2.15
import "javascripts/framework.js" as Support

// Choice of the window background, stored per account at the click. A
// hover previews a background; leaving the surface puts the stored one back.
ModalFog {
    id: dialog
    fogMaskVisible: false

    property alias grid: grid

    readonly property var themes: [
        { name: "default", key: "" },
        { name: "c", key: "c" },
        { name: "f", key: "f" },
        { name: "d", key: "d" },
        { name: "h", key: "h" }
    ]

    MeeGoTouchStyle { id: style }

    function storedTheme() {
        return Support.getAccountTheme(window.currentUser)
    }

    function choose(index) {
        Support.updateAccountTheme(window.currentUser, themes[index].key)
        grid.currentIndex = index
    }

    onShowCalled: {
        var stored = storedTheme()
        for (var i = 0; i < themes.length; ++i) {
            console.log("theme:", stored, themes[i].key)
            if (stored === themes[i].key) {
                grid.currentIndex = i
                break
            }
        }
        grid.forceActiveFocus()
    }

    Item {
        id: surface
        width: dialog.width
        height: dialog.height

        PageShadow {
            anchors.fill: surfaceImage
            source: surfaceImage
            offset: Qt.point(2, 2)
        }

        BorderImage {
            id: surfaceImage
            anchors.fill: parent
            source: "image://theme/menu-background"
            border { left: 10; top: 10; right: 10; bottom: 10 }
        }

        MouseArea {
            id: surfaceHover
            anchors.fill: parent
            hoverEnabled: true
            onExited: window.changeBackground(dialog.storedTheme())
        }

        GridView {
            id: grid
            objectName: "themeGrid"
            anchors.fill: parent
            anchors.topMargin: 10
            anchors.leftMargin: 5
            cellWidth: 60
            cellHeight: 80
            clip: true
            focus: true
            model: dialog.themes
            delegate: Item {
                width: 65
                height: 80
                Rectangle {
                    anchors.centerIn: parent
                    width: 43
                    height: 63
                    color: "white"
                    border.width: 1
                    border.color: "#42A5CE"
                    Behavior on border.color { ColorAnimation { duration: 200 } }
                    opacity: GridView.isCurrentItem || entryMouse.containsMouse ? 1 : 0
                }
                Image {
                    anchors.centerIn: parent
                    width: 40
                    height: 60
                    source: style.icon(modelData.name)
                }
                // The entry is wider than its cell; the click area keeps to
                // the cell, so the right edge of one skin is not the next's.
                MouseArea {
                    id: entryMouse
                    objectName: "theme_" + modelData.name
                    width: grid.cellWidth
                    height: parent.height
                    hoverEnabled: true
                    onEntered: window.changeBackground(modelData.key)
                    onClicked: dialog.choose(index)
                }
            }
        }
    }
}
