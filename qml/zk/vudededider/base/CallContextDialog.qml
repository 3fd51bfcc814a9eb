import QtQuick 2.15

AbstractDialog {
    id: dialog
    state: "hidden"

    property string detail: ""
    property string number: ""

    MeeGoTouchStyle { id: style }
    // Inside a Text, "style" is the text's own property.
    readonly property color foreground: style.foreground
    readonly property color foregroundLight: style.foregroundLight

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: dialog.width * 0.8
        height: 300
        color: style.background
        radius: 15

        Column {
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.topMargin: 10
            spacing: 4

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Call?")
                font.pixelSize: 46
                color: dialog.foreground
            }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: style.icon("icon-m-telephony-avatar-placeholder")
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: dialog.detail
                font.pixelSize: 32
                color: dialog.foreground
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: dialog.number
                font.pixelSize: 32
                color: dialog.foregroundLight
            }
        }

        ToolButton {
            id: callButton
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.width * 0.9
            height: 72
            background: "#8fef8f"
            radius: 10
            icon: style.icon("icon-m-telephony-call")
        }
    }
}
