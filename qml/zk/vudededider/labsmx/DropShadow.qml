import QtQuick 2.15
import QtGraphicalEffects 1.15 as Effects

// The drop shadow of "Qt.labs.Mx", with the properties and defaults of the
// shadow effect the pages were written for. It is an item's layer effect:
//     layer.enabled: true
//     layer.effect: DropShadow { blurRadius: 10; color: "#60000000"; offset: Qt.point(3, 3) }
Effects.DropShadow {
    property real blurRadius: 1
    property point offset: Qt.point(8, 8)
    property real xOffset: offset.x
    property real yOffset: offset.y

    color: Qt.rgba(63 / 255, 63 / 255, 63 / 255, 180 / 255)
    horizontalOffset: xOffset
    verticalOffset: yOffset
    radius: blurRadius
    samples: 2 * Math.ceil(blurRadius) + 1
    transparentBorder: true
}
