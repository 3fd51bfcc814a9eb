import QtQuick 2.15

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

    // The scene's own root (the window's content item) has no parent; the
    // outermost item is the one just below it.
    function calcTopParent() {
        var p = root.parent
        if (!p)
            return
        while (p.parent && p.parent.parent)
            p = p.parent
        topItem = p
        topWidth = p.width
        topHeight = p.height
    }

    onParentChanged: calcTopParent()
    Component.onCompleted: calcTopParent()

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
