import QtQuick 2.15

// A bar that unrolls a message; a click rolls it up again, unless it is
// deaf to clicks (`hideOnClick` false): then they reach what lies beneath.
Item {
    id: bar

    property alias text: label.text
    property bool hideOnClick: true
    property real verticalMargins: 5
    property real horizontalMargins: 10
    property int animationTime: 200

    width: 200
    height: 0
    clip: true

    Theme { id: theme }

    function show() {
        hiding.stop()
        showing.start()
    }

    function hide() {
        showing.stop()
        hiding.start()
    }

    BorderImage {
        anchors.fill: parent
        source: "image://theme/infobar-background"
        border { left: 4; top: 4; right: 4; bottom: 4 }
    }

    Text {
        id: label
        anchors.centerIn: parent
        width: bar.width - 20
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.RichText
        font.bold: true
        font.pixelSize: theme.fontPixelSizeSmall
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        opacity: 0
    }

    MouseArea {
        anchors.fill: parent
        enabled: bar.hideOnClick
        onClicked: bar.hide()
    }

    SequentialAnimation {
        id: showing
        NumberAnimation {
            target: bar; property: "height"
            to: label.height + 2 * bar.verticalMargins
            duration: bar.animationTime
        }
        NumberAnimation { target: label; property: "opacity"; to: 1; duration: 200 }
    }

    SequentialAnimation {
        id: hiding
        NumberAnimation { target: label; property: "opacity"; to: 0; duration: bar.animationTime / 2 }
        NumberAnimation { target: bar; property: "height"; to: 0; duration: bar.animationTime }
    }
}
