import QtQuick 2.15
import "."
import "script/ButtonGroup.js" as Group

// A row of exclusive buttons.
Row {
    id: root

    property bool exclusive: true
    property Item checkedButton
    property Component platformStyle: null
    property Component style: null

    // The screen's width in the current orientation.
    readonly property int __screenWidth: typeof screen !== "undefined" && screen
                                         ? (screen.rotation === 0 || screen.rotation === 180
                                            ? screen.displayWidth : screen.displayHeight)
                                         : 0
    readonly property int __visibleCount: {
        var n = 0
        for (var i = 0; i < children.length; ++i)
            if (children[i].visible && children[i].__buttonType !== undefined)
                ++n
        return n
    }

    width: Math.min(__visibleCount * 122, __screenWidth - 32)

    Component.onCompleted: Group.create(root, { direction: Qt.Horizontal })
    Component.onDestruction: Group.destroy()
}
