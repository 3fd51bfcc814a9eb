import QtQuick 2.15
import QtQuick.Window 2.15

// Finds the outermost item of the scene (the shell window) and follows its
// size, so overlays can cover the whole window.
Item {
    id: root

    property Item topItem: null
    property int topWidth: 0
    property int topHeight: 0
    property int topDecorationHeight: topItem && topItem.topDecorationHeight !== undefined
                                      ? topItem.topDecorationHeight : 0
    property int windowBarsHeight: topItem && topItem.barsHeight !== undefined
                                   ? topItem.barsHeight : 80

    signal geometryChanged(real newWidth, real newHeight)

    // The window's content item has no parent; the outermost item is the
    // one just below it. Outside a window the outermost item is the one
    // without a parent.
    function calcTopParent() {
        var p = root.parent
        if (!p)
            return
        var below = null
        while (p.parent) {
            below = p
            p = p.parent
        }
        if (below && p.Window.contentItem === p)
            p = below
        topItem = p
        topWidth = p.width
        topHeight = p.height
    }

    // While the scene is still being built the chain of parents is not
    // complete; the first answer comes at completion.
    property bool __completed: false
    onParentChanged: if (__completed) calcTopParent()
    Component.onCompleted: {
        __completed = true
        calcTopParent()
    }

    Connections {
        target: root.topItem
        function onWidthChanged() {
            root.calcTopParent()
            root.geometryChanged(root.topWidth, root.topHeight)
        }
        function onHeightChanged() {
            root.calcTopParent()
            root.geometryChanged(root.topWidth, root.topHeight)
        }
    }
}
