import QtQuick 2.15
import "."

// The level slider.
SliderTemplate {
    id: slider

    property QtObject platformStyle: SliderStyle {}
    property alias style: slider.platformStyle

    opacity: enabled ? 1.0 : 0.5

    __mouseMarginLeft: platformStyle.mouseMarginLeft
    __mouseMarginRight: platformStyle.mouseMarginRight
    __mouseMarginTop: platformStyle.mouseMarginTop
    __mouseMarginBottom: platformStyle.mouseMarginBottom

    __grooveItem: BorderImage {
        height: 10
        border { left: 6; top: 4; right: 6; bottom: 4 }
        source: slider.platformStyle.grooveItemBackground
    }

    __valueTrackItem: BorderImage {
        height: 10
        border { left: 6; top: 4; right: 6; bottom: 4 }
        source: slider.platformStyle.grooveItemElapsedBackground
    }

    __handleItem: Image {
        objectName: "handle"
        width: 25
        height: 15
        source: slider.pressed ? slider.platformStyle.handleBackgroundPressed
                               : slider.platformStyle.handleBackground
    }

    __valueIndicatorItem: BorderImage {
        objectName: "valueIndicator"
        height: 40
        width: indicatorLabel.implicitWidth + 28
        border { left: 12; top: 12; right: 12; bottom: 12 }
        source: slider.platformStyle.valueBackground

        Image {
            id: arrow
            property string side: slider.valueIndicatorPosition
            source: side === "Top" ? slider.platformStyle.labelArrowDown
                  : side === "Bottom" ? slider.platformStyle.labelArrowUp
                  : side === "Left" ? slider.platformStyle.labelArrowLeft
                  : slider.platformStyle.labelArrowRight
            x: side === "Left" ? parent.width : side === "Right" ? -width : (parent.width - width) / 2
            y: side === "Top" ? parent.height : side === "Bottom" ? -height : (parent.height - height) / 2
        }

        Text {
            id: indicatorLabel
            objectName: "valueIndicatorText"
            anchors.centerIn: parent
            text: slider.valueIndicatorText
            color: slider.platformStyle.textColor
            font.family: slider.platformStyle.fontFamily
            font.pixelSize: slider.platformStyle.fontPixelSize
        }
    }
}
