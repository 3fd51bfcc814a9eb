import QtQuick 2.15
import "."
import "script/UIConstants.js" as UI

Style {
    property color textColor: inverted ? UI.COLOR_INVERTED_FOREGROUND : UI.COLOR_FOREGROUND
    property string fontFamily: UI.FONT_FAMILY
    property int fontPixelSize: UI.FONT_DEFAULT_SIZE
}
