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

    property int __entriesHovered: 0

    function undoPreviewIfLeft() {
        if (__entriesHovered === 0 && !surfaceHover.containsMouse)
            window.changeBackground(storedTheme())
    }

    function takeCurrent() {
        window.changeBackground(themes[grid.currentIndex].key)
        choose(grid.currentIndex)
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

        // The surface loses the pointer to an entry it moves onto, so its
        // own exit alone misses a pointer that leaves straight from an
        // entry: every exit asks, once the events have settled, whether the
        // pointer is still anywhere on the dialog.
        MouseArea {
            id: surfaceHover
            anchors.fill: parent
            hoverEnabled: true
            onExited: Qt.callLater(dialog.undoPreviewIfLeft)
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
            // The arrows move through the skins; Return takes the marked one.
            Keys.onReturnPressed: dialog.takeCurrent()
            Keys.onEnterPressed: dialog.takeCurrent()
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
                    FocusMark { shown: grid.activeFocus && index === grid.currentIndex }
                }
                // The entry is wider than its cell; the click area keeps to
                // the cell, so the right edge of one skin is not the next's.
                MouseArea {
                    id: entryMouse
                    objectName: "theme_" + modelData.name
                    width: grid.cellWidth
                    height: parent.height
                    hoverEnabled: true
                    onEntered: {
                        ++dialog.__entriesHovered
                        window.changeBackground(modelData.key)
                    }
                    onExited: {
                        dialog.__entriesHovered = Math.max(0, dialog.__entriesHovered - 1)
                        Qt.callLater(dialog.undoPreviewIfLeft)
                    }
                    onClicked: dialog.choose(index)
                }
            }
        }
    }
}
