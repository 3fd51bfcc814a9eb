import QtQuick 2.15
import MeeGo.Components 0.1

// A dialog with a text: delete confirmations and the recording prompt.
ModalDialog {
    id: box

    property string text: ""

    content: Flickable {
        id: flick
        anchors.fill: parent
        flickableDirection: Flickable.VerticalFlick
        contentWidth: width
        contentHeight: Math.max(height, label.height)
        interactive: label.height > height
        clip: true

        Text {
            id: label
            x: 20
            width: flick.width - 40
            y: Math.max(0, (flick.height - height) / 2)
            text: box.text
            font.pixelSize: box.theme.fontPixelSizeNormal
            color: "black"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            onHeightChanged: flick.contentY = 0
        }
    }
}
