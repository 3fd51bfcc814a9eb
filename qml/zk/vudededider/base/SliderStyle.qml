import QtQuick 2.15
import "."
import "script/UIConstants.js" as UI

Style {
    property string fontFamily: UI.FONT_FAMILY
    property int fontPixelSize: UI.FONT_DEFAULT_SIZE
    property color textColor: inverted ? UI.COLOR_FOREGROUND : UI.COLOR_INVERTED_FOREGROUND

    property url valueBackground: __themed("meegotouch-slider-handle-value" + __invertedString + "-background")
    property url labelArrowDown: __themed("meegotouch-slider-handle-label-arrow-down" + __invertedString)
    property url labelArrowUp: __themed("meegotouch-slider-handle-label-arrow-up" + __invertedString)
    property url labelArrowLeft: __themed("meegotouch-slider-handle-label-arrow-left" + __invertedString)
    property url labelArrowRight: __themed("meegotouch-slider-handle-label-arrow-right" + __invertedString)

    property url handleBackground: __themed("meegotouch-slider-handle" + __invertedString + "-background-horizontal")
    property url handleBackgroundPressed: __themed("meegotouch-slider-handle" + __invertedString + "-background-pressed-horizontal")

    property url grooveItemBackground: __themed("meegotouch-slider" + __invertedString + "-background-horizontal")
    property url grooveItemElapsedBackground: __themed("meegotouch-slider-elapsed" + __invertedString + "-background-horizontal")

    property int mouseMarginRight: 0
    property int mouseMarginLeft: 0
    property int mouseMarginTop: 0
    property int mouseMarginBottom: 0
}
