import QtQuick 2.15
import Qt.labs.components 1.0

// The text push button of the forms.
Item {
    id: button

    property alias text: caption.text
    property bool checkable: false
    property bool checked: false
    property url backgroundImage: ""
    property url activeImage: ""
    property url hoverImage: ""
    property int backgroundImageBorder: 10
    property int activeImageBorder: 10
    property int hoverImageBorder: 10
    property string tooltipText: ""

    // Read by the tests and by pages that mirror the button's look.
    readonly property bool pressed: mouse.pressed
    readonly property bool hovered: mouse.containsMouse
    property bool pressedSinceEnter: false

    signal clicked()

    text: "Text"
    width: Math.max(caption.paintedWidth + 20, 110)
    height: Math.max(caption.paintedHeight + 12, 23)

    Common { id: common }

    function themeIcon(key) {
        return typeof style !== "undefined" && style.icon ? style.icon(key) : "image://theme/%1".arg(key)
    }

    BorderImage {
        id: normalLook
        anchors.fill: parent
        source: button.backgroundImage != "" ? button.backgroundImage : button.themeIcon("button")
        border { left: button.backgroundImageBorder; right: button.backgroundImageBorder
                 top: button.backgroundImageBorder; bottom: button.backgroundImageBorder }
    }
    BorderImage {
        id: activeLook
        anchors.fill: parent
        opacity: 0
        source: button.activeImage != "" ? button.activeImage : button.themeIcon("button-active")
        border { left: button.activeImageBorder; right: button.activeImageBorder
                 top: button.activeImageBorder; bottom: button.activeImageBorder }
    }
    BorderImage {
        id: hoverLook
        anchors.fill: parent
        opacity: 0
        source: button.hoverImage != "" ? button.hoverImage : button.themeIcon("button-hover")
        border { left: button.hoverImageBorder; right: button.hoverImageBorder
                 top: button.hoverImageBorder; bottom: button.hoverImageBorder }
    }

    Text {
        id: caption
        anchors.centerIn: parent
        font.pixelSize: common.fontSize
        color: common.fontColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // Reached from the keyboard (Shift+Tab to the log-in form's button),
    // the button shows that Return and Space now press it.
    FocusMark { shown: button.activeFocus }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onEntered: button.pressedSinceEnter = false
        onExited: button.pressedSinceEnter = false
        onPressed: button.pressedSinceEnter = true
        onClicked: {
            if (button.checkable)
                button.checked = !button.checked
            button.clicked()
        }
    }

    TooltipLoader {
        objectName: "tooltipLoader"
        anchors.fill: parent
        text: button.tooltipText
        shown: mouse.containsMouse && !button.pressedSinceEnter
    }

    states: [
        State {
            name: "pressed"
            when: mouse.pressed || button.checked
            PropertyChanges { target: normalLook; opacity: 0 }
            PropertyChanges { target: activeLook; opacity: 1 }
            PropertyChanges { target: caption; anchors.horizontalCenterOffset: 1; anchors.verticalCenterOffset: 1 }
        },
        State {
            name: "highlighted"
            when: mouse.containsMouse && !button.checked
            PropertyChanges { target: normalLook; opacity: 0 }
            PropertyChanges { target: hoverLook; opacity: 1 }
        }
    ]
    transitions: Transition {
        from: "highlighted"; to: ""
        NumberAnimation { properties: "opacity"; duration: 130 }
    }
}
