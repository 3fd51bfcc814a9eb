import QtQuick 2.15
import "."

Text {
    id: root

    property Style platformStyle: LabelStyle {}
    property alias style: root.platformStyle

    font.family: platformStyle.fontFamily
    font.pixelSize: platformStyle.fontPixelSize
    color: platformStyle.textColor
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
}
