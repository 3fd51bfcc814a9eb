import QtQuick 2.15

// One key of the dial pad: the character above, its letters below.
Item {
    id: root
    property string text: ""
    property string detail: ""
    property color textColor: style.buttonText
    property color detailColor: style.buttonDetailText
    readonly property bool pressed: mouse.pressed || flash.running

    signal clicked()
    signal pressAndHold()

    width: 75
    height: 47

    // A click from the keyboard shows the pressed look for a moment too.
    function click() {
        flash.restart();
        clicked();
    }

    Timer { id: flash; interval: 150 }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        visible: mouse.containsMouse || root.pressed
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#60FFFFFF" }
            GradientStop { position: root.pressed ? 0.6 : 0.5; color: "transparent" }
            GradientStop { position: 1.0; color: "#60FFFFFF" }
        }
    }

    Text {
        id: glyph
        width: parent.width
        height: parent.height * 0.6
        anchors.top: parent.top
        anchors.topMargin: root.pressed ? 1 : 0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: root.text
        color: root.textColor
        font.family: "Arial"
        font.bold: true
        font.pixelSize: root.height / 2
        style: root.pressed ? Text.Sunken : (mouse.containsMouse ? Text.Outline : Text.Raised)
        styleColor: mouse.containsMouse && !root.pressed ? "#60FFFFFF" : "#1a1818"
    }

    Text {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.detail
        color: root.detailColor
        opacity: 0.5
        font.family: "Arial"
        font.pixelSize: root.height / 5
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#60FFFFFF"
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
        onPressAndHold: root.pressAndHold()
    }
}
