import QtQuick 2.15
import com.meego 1.0
import "."

// A button of a dialog's button row.
ImplicitSizeItem {
    id: button

    property bool checked: false
    property bool checkable: false
    readonly property bool pressed: mouseArea.pressed && mouseArea.containsMouse
    property alias text: label.text
    property url iconSource
    property alias platformMouseAnchors: mouseArea.anchors
    property alias font: label.font
    property QtObject platformStyle: ButtonStyle {}
    property alias style: button.platformStyle

    // Worn by the button that Return presses while its dialog has the keyboard.
    property bool focusMarked: false
    property string __buttonType: "dialog"
    property bool __dialogButton: false

    signal clicked()

    implicitWidth: platformStyle.buttonWidth
    implicitHeight: platformStyle.buttonHeight
    width: implicitWidth

    BorderImage {
        id: background
        anchors.fill: parent
        border {
            left: button.platformStyle.backgroundMarginLeft
            right: button.platformStyle.backgroundMarginRight
            top: button.platformStyle.backgroundMarginTop
            bottom: button.platformStyle.backgroundMarginBottom
        }
        source: button.__dialogButton
                ? (button.pressed ? button.platformStyle.pressedDialog : button.platformStyle.dialog)
                : !button.enabled
                  ? (button.checked ? button.platformStyle.checkedDisabledBackground
                                    : button.platformStyle.disabledBackground)
                  : button.pressed ? button.platformStyle.pressedBackground
                                   : button.checked ? button.platformStyle.checkedBackground
                                                    : button.platformStyle.background
    }

    Row {
        anchors.centerIn: parent
        spacing: 6
        Image {
            source: button.iconSource
            visible: source != ""
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.width - 20)
            elide: Text.ElideRight
            horizontalAlignment: button.platformStyle.horizontalAlignment
            font.family: button.platformStyle.fontFamily
            font.pixelSize: button.platformStyle.fontPixelSize
            font.capitalization: button.platformStyle.fontCapitalization
            font.weight: button.checked ? button.platformStyle.checkedFontWeight
                                        : button.platformStyle.fontWeight
            color: !button.enabled ? button.platformStyle.disabledTextColor
                                   : button.pressed ? button.platformStyle.pressedTextColor
                                                    : button.checked ? button.platformStyle.checkedTextColor
                                                                     : button.platformStyle.textColor
        }
    }

    FocusMark { shown: button.focusMarked }

    MouseArea {
        id: mouseArea
        anchors {
            fill: parent
            leftMargin: button.platformStyle.mouseMarginLeft
            rightMargin: button.platformStyle.mouseMarginRight
            topMargin: button.platformStyle.mouseMarginTop
            bottomMargin: button.platformStyle.mouseMarginBottom
        }
        onClicked: {
            if (button.checkable)
                button.checked = !button.checked
            button.clicked()
        }
    }
}
