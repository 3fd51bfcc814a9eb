import QtQuick 2.15
import "."
import "script/UIConstants.js" as UI

Style {
    property string fontFamily: UI.FONT_FAMILY
    property int fontPixelSize: UI.FONT_DEFAULT_SIZE
    property int fontCapitalization: Font.MixedCase
    property int fontWeight: Font.Bold
    property int checkedFontWeight: Font.Bold
    property int horizontalAlignment: Text.AlignHCenter

    property color textColor: inverted ? UI.COLOR_BUTTON_INVERTED_FOREGROUND : UI.COLOR_BUTTON_FOREGROUND
    property color pressedTextColor: UI.COLOR_BUTTON_SECONDARY_FOREGROUND
    property color disabledTextColor: UI.COLOR_BUTTON_DISABLED_FOREGROUND
    property color checkedTextColor: UI.COLOR_BUTTON_INVERTED_FOREGROUND

    property int buttonWidth: UI.BUTTON_WIDTH
    property int buttonHeight: UI.BUTTON_HEIGHT

    property int mouseMarginRight: 0
    property int mouseMarginLeft: 0
    property int mouseMarginTop: 0
    property int mouseMarginBottom: 0

    property int backgroundMarginRight: 22
    property int backgroundMarginLeft: 22
    property int backgroundMarginTop: 22
    property int backgroundMarginBottom: 22

    // Set by the button row; selects the joined backgrounds.
    property string position: ""
    property string __positionSuffix: position !== "" ? "-" + position : ""
    property string __base: __themed("meegotouch-button" + __invertedString + "-background")

    property url background: __base + __positionSuffix
    property url pressedBackground: __base + "-pressed" + __positionSuffix
    property url disabledBackground: __base + "-disabled" + __positionSuffix
    property url checkedBackground: __base + "-selected" + __positionSuffix
    property url checkedDisabledBackground: __base + "-disabled-selected" + __positionSuffix

    property url dialog: __themed("meegotouch-dialog-button-negative")
    property url pressedDialog: __themed("meegotouch-dialog-button-negative-pressed")
}
