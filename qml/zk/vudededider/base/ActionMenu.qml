import QtQuick 2.15

// A list of texts that reports which one was chosen.
Flickable {
    id: menu

    property var model: []
    property var payload: []
    property real minWidth: 120
    property real maxWidth: 500
    property real maxHeight: (topItem.topHeight - topItem.topDecorationHeight) * 0.8
    property bool highlightSelectedItem: false
    property real currentWidth: minWidth
    property real textMargin: 16
    property int selectedIndex: -1
    property Item currentItem: null
    property Item oldItem: null

    // Texts are cut to the menu's width only once it has been on screen,
    // so the first layout can measure them whole.
    property bool __shown: false
    property bool __modelSeen: false

    signal triggered(int index)

    Theme { id: theme }
    TopItem { id: topItem }

    width: currentWidth
    height: Math.min(column.height, maxHeight)
    contentWidth: width
    contentHeight: column.height
    clip: true
    interactive: column.height > maxHeight
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    flickDeceleration: 250

    onModelChanged: {
        currentWidth = minWidth
        if (__modelSeen)
            selectedIndex = -1
        __modelSeen = true
    }
    onMovementStarted: currentItem = null
    onVisibleChanged: {
        if (visible) {
            __shown = true
            contentY = 0
        }
    }
    Component.onCompleted: if (visible) __shown = true

    Connections {
        target: topItem
        function onGeometryChanged() { menu.returnToBounds() }
    }

    Column {
        id: column
        width: menu.currentWidth

        Repeater {
            model: menu.model

            Item {
                id: row
                width: menu.currentWidth
                height: label.paintedHeight + 32
                readonly property bool chosen: menu.highlightSelectedItem && menu.selectedIndex === index

                Rectangle {
                    anchors.fill: parent
                    color: theme.fontColorHighlightBlue
                    opacity: menu.currentItem === row ? 0.5 : (row.chosen ? 1 : 0)
                }

                Text {
                    id: label
                    objectName: "menuText"
                    x: menu.textMargin
                    anchors.verticalCenter: parent.verticalCenter
                    width: menu.__shown ? menu.currentWidth - 2 * menu.textMargin : implicitWidth
                    text: modelData
                    elide: menu.__shown ? Text.ElideRight : Text.ElideNone
                    font.pixelSize: theme.contextMenuFontPixelSize
                    color: menu.currentItem === row || row.chosen ? "white" : theme.contextMenuFontColor
                    onImplicitWidthChanged: menu.currentWidth = Math.min(menu.maxWidth,
                                                Math.max(menu.currentWidth, implicitWidth + 32))
                    Component.onCompleted: menu.currentWidth = Math.min(menu.maxWidth,
                                                Math.max(menu.currentWidth, implicitWidth + 32))
                }

                Image {
                    objectName: "menuSeparator"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    visible: index < menu.model.length - 1
                    source: "image://theme/menu-item-separator"
                    fillMode: Image.Stretch
                }

                MouseArea {
                    anchors.fill: parent
                    onPressed: menu.currentItem = row
                    onCanceled: menu.currentItem = null
                    onReleased: {
                        if (menu.currentItem !== row)
                            return
                        menu.selectedIndex = index
                        menu.oldItem = row
                        // A kept selection shows through selectedIndex.
                        menu.currentItem = null
                        menu.triggered(index)
                    }
                }
            }
        }
    }
}
