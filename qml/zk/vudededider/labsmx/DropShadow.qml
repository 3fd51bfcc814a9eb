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
// Through OpenGL the shadow is blurred by Qt's graphical effects; the raster
// renderer has no shaders, and there the shadow is blurred once per size on
// the processor and drawn as an image. Either way a shadow beside its item
// is the shadow alone (the item draws itself), and a layer's shadow draws the
// layer's item over it.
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

    // A layer hands its effect the capture of its item, which only the
    // effect draws.
    readonly property bool drawsSource: !!source && source.sourceItem !== undefined

    Loader {
        anchors.fill: parent
        sourceComponent: GraphicsInfo.api === GraphicsInfo.OpenGL
                         ? (root.drawsSource ? withSource : throughShaders)
                         : GraphicsInfo.api === GraphicsInfo.Software ? asImage : null
    }

    Component {
        id: withSource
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

    // The item's shape with room for the blur around it, blurred, then
    // given the colour: Qt's DropShadow would draw the item once more on top.
    Component {
        id: throughShaders
        Item {
            readonly property int pad: Math.max(0, Math.round(root.blurRadius))
            ShaderEffectSource {
                id: shape
                sourceItem: root.source
                sourceRect: Qt.rect(-parent.pad, -parent.pad, parent.width + 2 * parent.pad,
                                    parent.height + 2 * parent.pad)
                width: sourceRect.width
                height: sourceRect.height
                visible: false
            }
            Effects.GaussianBlur {
                id: blurred
                x: root.xOffset - parent.pad
                y: root.yOffset - parent.pad
                width: shape.width
                height: shape.height
                source: shape
                radius: parent.pad
                samples: 2 * parent.pad + 1
                visible: false
            }
            Effects.ColorOverlay {
                anchors.fill: blurred
                source: blurred
                color: Qt.rgba(root.color.r, root.color.g, root.color.b, 1)
                opacity: root.color.a
            }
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
