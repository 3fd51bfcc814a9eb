import QtQuick 2.15
import QtGraphicalEffects 1.15 as Effects
import Qt.labs.Mx.private 1.0 as Software

// The drop shadow of "Qt.labs.Mx", with the properties and defaults of the
// shadow effect the pages were written for. Either an item's layer effect,
// which draws the item and its shadow:
//     layer.enabled: true
//     layer.effect: DropShadow { blurRadius: 10; color: "#60000000"; offset: Qt.point(3, 3) }
// or declared just before the item, filling it, which draws the shadow under
// the item:
//     DropShadow { anchors.fill: icon; source: icon; blurRadius: 10; ... }
// Through OpenGL the shadow is Qt's graphical effect; the raster renderer has
// no shaders, and there the shadow is blurred once per size on the processor
// and drawn as an image.
Item {
    id: root
    property variant source
    property real blurRadius: 1
    property color color: Qt.rgba(63 / 255, 63 / 255, 63 / 255, 180 / 255)
    property point offset: Qt.point(8, 8)
    property real xOffset: offset.x
    property real yOffset: offset.y

    // The same values under the names of Qt's graphical effect.
    readonly property real radius: blurRadius
    readonly property int samples: 2 * Math.ceil(blurRadius) + 1
    readonly property real horizontalOffset: xOffset
    readonly property real verticalOffset: yOffset

    Loader {
        anchors.fill: parent
        sourceComponent: GraphicsInfo.api === GraphicsInfo.OpenGL ? throughShaders
                       : GraphicsInfo.api === GraphicsInfo.Software ? asImage : null
    }

    Component {
        id: throughShaders
        Effects.DropShadow {
            source: root.source
            color: root.color
            horizontalOffset: root.xOffset
            verticalOffset: root.yOffset
            radius: root.blurRadius
            samples: root.samples
            transparentBorder: true
        }
    }

    Component {
        id: asImage
        Software.DropShadow {
            source: root.source
            color: root.color
            xOffset: root.xOffset
            yOffset: root.yOffset
            blurRadius: root.blurRadius
        }
    }
}
