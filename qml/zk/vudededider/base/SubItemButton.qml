import QtQuick 2.15

// Small image button of the account header and of list rows.
Item {
    id: button

    property string text: "Text"
    property bool checkable: false
    property bool checked: false
    property url backgroundImage: ""
    property url activeImage: ""
    property url hoverImage: ""
    property color hoverColor: "#60FFFFFF"
    property color activeColor: "#60FFFFFF"
    property alias tooltipText: tooltip.text
    property int imgWidth: 16
    property int imgHeight: 16
    property variant parentitem: null
    property bool pressDismiss: false
    readonly property alias containsMouse: mouseArea.containsMouse
    readonly property alias pressed: mouseArea.pressed

    signal clicked

    MeeGoTouchStyle { id: style }
    Common { id: mx }

    Rectangle {
        id: activeRect
        anchors.fill: parent
        z: -2
        color: button.activeColor
        visible: false
    }
    Rectangle {
        id: hoverRect
        anchors.fill: parent
        anchors.margins: 1
        z: -1
        color: button.hoverColor
        visible: false
    }
    Image {
        id: backgroundImg
        anchors.centerIn: parent
        width: button.imgWidth
        height: button.imgHeight
        source: button.backgroundImage != "" ? button.backgroundImage : style.icon("button")
    }
    Image {
        id: activeImg
        anchors.centerIn: parent
        width: button.imgWidth
        height: button.imgHeight
        visible: false
        source: button.activeImage != "" ? button.activeImage : style.icon("button-active")
    }
    Image {
        id: hoverImg
        anchors.centerIn: parent
        width: button.imgWidth
        height: button.imgHeight
        visible: false
        source: button.hoverImage != "" ? button.hoverImage : style.icon("button-hover.png")
    }
    Text {
        id: label
        anchors.right: parent.right
        anchors.rightMargin: mouseArea.pressed ? 1 : 2
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: mouseArea.pressed ? 1 : 0
        text: button.text
        color: "white"
        font.pixelSize: mx.fontSize
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        z: 12
        hoverEnabled: true
        onPressed: button.pressDismiss = true
        onExited: button.pressDismiss = false
        onClicked: {
            if (button.checkable)
                button.checked = !button.checked
            button.clicked()
        }
    }

    TooltipLoader {
        id: tooltip
        objectName: "tooltipLoader"
        anchors.fill: parent
        text: button.tooltipText
        shown: mouseArea.containsMouse && !button.pressDismiss
    }

    states: [
        State {
            name: "pressed"
            when: mouseArea.pressed || button.checked
            PropertyChanges { target: activeImg; visible: true }
            PropertyChanges { target: backgroundImg; visible: false }
            PropertyChanges { target: hoverImg; visible: false }
        },
        State {
            name: "highlighted"
            when: mouseArea.containsMouse && !button.checked
            PropertyChanges { target: hoverImg; visible: true }
            PropertyChanges { target: hoverRect; visible: true }
            PropertyChanges { target: activeRect; visible: true }
            PropertyChanges { target: backgroundImg; visible: false }
            PropertyChanges { target: activeImg; visible: false }
        }
    ]

    onStateChanged: {
        if (state !== "" && parentitem)
            parentitem.state = "selected"
    }

    transitions: Transition {
        from: "highlighted"
        NumberAnimation { properties: "opacity"; duration: 130 }
    }
}
