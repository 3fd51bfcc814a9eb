import QtQuick 2.15
import "."

Style {
    property int leftMargin: 88
    property int rightMargin: 88
    property int topMargin: 45
    property int bottomMargin: 16

    property bool centered: false
    property int titleBarHeight: 56
    property color titleBarColor: "white"
    property int titleElideMode: Text.ElideRight

    property int buttonsTopMargin: 10
    property int buttonsBottomMargin: 0
    property int buttonsColumnSpacing: 10

    property real dim: 0.9
    property int fadeInDuration: 250
    property int fadeOutDuration: 250
    property int fadeInDelay: 0
    property int fadeOutDelay: 100
    property int fadeInEasingType: Easing.InQuint
    property int fadeOutEasingType: Easing.OutQuint
}
