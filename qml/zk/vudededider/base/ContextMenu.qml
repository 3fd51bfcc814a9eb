import QtQuick 2.15

// A pop-up menu whose arrow points at the place it was opened for.
ModalFog {
    id: menu

    property alias content: contentArea.data
    property string title: ""
    property int forceFingerMode: -1
    property real baseX: 0
    property real baseY: 0
    property alias subMenuModel: subMenu.model
    property alias subMenuPayload: subMenu.payload
    property bool subMenuVisible: false
    property real sizeHintMaxWidth: topItemHelper.topWidth
    property real sizeHintMaxHeight: topItemHelper.topHeight - header.height - 10 - 30
                                     - topItemHelper.topDecorationHeight

    // Where the arrow must touch, and the direction chosen for it.
    property real __pointX: 0
    property real __pointY: 0
    property int __fingerMode: 3
    readonly property int __arrowSize: 30

    signal subMenuTriggered(int index)

    width: body.width + (__fingerMode === 0 ? arrow.width : 0)
    height: body.height + (__fingerMode === 2 ? arrow.height : 0)

    Behavior on x { NumberAnimation { duration: 100 } }

    // It never dims the window, and a click outside closes it.
    onVisibleChanged: {
        fogMaskVisible = false
        fogClickable = true
        subMenuVisible = false
    }
    // The direction feeds the size; re-place on the next turn, not inside
    // the size's own update.
    onWidthChanged: Qt.callLater(__place)
    onHeightChanged: Qt.callLater(__place)
    Component.onCompleted: __place()

    function setPosition(px, py) {
        topItemHelper.calcTopParent()
        var d = topItemHelper.topDecorationHeight
        baseX = topItemHelper.topWidth > 0 ? px / topItemHelper.topWidth : 0
        baseY = topItemHelper.topHeight - d > 0 ? (py - d) / (topItemHelper.topHeight - d) : 0
        __pointX = px
        __pointY = py
        __place()
    }

    property bool __placing: false
    function __place() {
        // The size follows the direction chosen here; one pass decides.
        if (__placing)
            return
        __placing = true
        __placeOnce()
        __placing = false
    }

    function __placeOnce() {
        var covered = targetContainer ? targetContainer : topItemHelper.topItem
        if (!covered)
            return
        var pw = covered.width, ph = covered.height
        var mw = width, mh = height
        var a = __arrowSize
        var d = topItemHelper.topDecorationHeight
        var s = Math.round(0.02 * Math.min(topItemHelper.topWidth, topItemHelper.topHeight))
        var x = __pointX, y = __pointY

        var mode = forceFingerMode
        if (mode < 0) {
            mode = 0
            if (x + mw + a > pw)
                mode = 1
            if (y + mh / 2 > ph && y - mh - a > d)
                mode = 3
            if (y - mh / 2 < 0 && y + mh + a < ph)
                mode = 2
        }
        __fingerMode = mode
        // The size depends on the direction; take it afresh.
        mw = width
        mh = height

        var xp = x, menuX, menuY, arrowX, arrowY
        if (mode === 0 || mode === 1) {
            xp = mode === 0 ? x : x - 15
            if (y - mh / 2 < s + d)
                menuY = s + d
            else if (y + mh / 2 > ph - s)
                menuY = ph - mh - s
            else
                menuY = y - mh / 2
            menuX = mode === 0 ? xp : xp - mw
            arrowY = y - menuY
        } else {
            var yp = mode === 2 ? y : y + a
            menuX = Math.max(s, Math.min(pw - mw - s, x - mw / 2))
            if (mode === 2) {
                menuY = yp
                arrowY = 0
            } else {
                menuY = yp - mh + 1 - 45
                arrowY = yp - menuY - a
            }
        }
        arrowX = xp - menuX

        menu.x = menuX
        menu.y = menuY
        if (mode === 0 || mode === 1) {
            arrow.x = mode === 0 ? 0 : arrowX
            arrow.y = Math.max(5, Math.min(mh - 35, arrowY - arrow.height / 2))
        } else {
            arrow.x = Math.max(5, Math.min(mw - 35, arrowX - arrow.width / 2))
            arrow.y = mode === 2 ? arrowY : arrowY - arrow.height + 18
        }
    }

    Image {
        id: arrow
        objectName: "menuArrow"
        z: 1
        source: ["image://theme/menu-arrow-west", "image://theme/menu-arrow-east",
                 "image://theme/menu-arrow-north", "image://theme/menu-arrow-south"][menu.__fingerMode]
    }

    Item {
        id: body
        objectName: "menuBody"
        x: menu.__fingerMode === 0 ? arrow.width : 0
        y: menu.__fingerMode === 2 ? arrow.height : 0
        width: Math.min(menu.sizeHintMaxWidth, Math.max(contentArea.width, 40))
        height: header.height + separator.height + contentArea.height + 10

        BorderImage {
            anchors.fill: parent
            anchors.margins: -4
            source: "image://theme/menu-background-shadow"
            border { left: 11; top: 11; right: 11; bottom: 11 }
        }
        BorderImage {
            anchors.fill: parent
            source: "image://theme/menu-background"
            border { left: 10; top: 10; right: 10; bottom: 10 }
        }

        // Clicks on the menu do not reach the fog.
        MouseArea { anchors.fill: parent }

        Text {
            id: header
            x: 20
            width: body.width - 40
            height: menu.title !== "" ? 50 : 10
            text: menu.title
            visible: menu.title !== ""
            font.pixelSize: menu.theme.toolbarFontPixelSize
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        Image {
            id: separator
            anchors.top: header.bottom
            width: body.width
            height: menu.title !== "" ? implicitHeight : 0
            visible: menu.title !== ""
            source: "image://theme/menu-item-separator-header"
        }

        Item {
            id: contentArea
            anchors.top: separator.bottom
            // The widest and lowest child, measured without the area's own
            // size feeding back into it.
            width: {
                var w = 0
                for (var i = 0; i < children.length; ++i)
                    w = Math.max(w, children[i].x + children[i].width)
                return w
            }
            height: {
                var h = 0
                for (var i = 0; i < children.length; ++i)
                    h = Math.max(h, children[i].y + children[i].height)
                return Math.max(50, h)
            }
            opacity: menu.subMenuVisible ? 0 : 1
        }

        ActionMenu {
            id: subMenu
            anchors.top: separator.bottom
            visible: menu.subMenuVisible
            width: contentArea.width
            height: contentArea.height
            onTriggered: menu.subMenuTriggered(index)
        }
    }
}
