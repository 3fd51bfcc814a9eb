import QtQuick 2.15
import "base"

// A page of named backgrounds that previews each through the shell.
AppPage {
    id: page

    MeeGoTouchStyle { id: style }
    // Inside a Text, "style" is the text's own property.
    readonly property color buttonTextColor: style.buttonText

    BorderImage {
        id: frame
        anchors.fill: parent
        anchors.margins: 10
        source: "image://theme/notifications-button-selected"
        border { left: 10; top: 10; right: 10; bottom: 10 }
    }

    Column {
        anchors.centerIn: frame
        spacing: 8

        Repeater {
            model: [
                { label: "Apple", key: "01-purple-swirl" },
                { label: "Orange", key: "05" },
                { label: "Banana", key: "27" }
            ]
            Rectangle {
                width: 160
                height: 32
                radius: 5
                color: style.buttonBackground
                border.color: style.buttonBorder
                Text {
                    anchors.centerIn: parent
                    color: page.buttonTextColor
                    text: modelData.label
                }
                MouseArea {
                    objectName: "theme_" + modelData.label
                    anchors.fill: parent
                    onClicked: window.changeBackground(modelData.key)
                }
            }
        }

        Row {
            spacing: 8
            Repeater {
                model: [qsTr("Save"), qsTr("Cancel")]
                Rectangle {
                    width: 76
                    height: 32
                    radius: 5
                    color: style.buttonBackground
                    border.color: style.buttonBorder
                    Text {
                        anchors.centerIn: parent
                        color: page.buttonTextColor
                        text: modelData
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: window.popPage()
                    }
                }
            }
        }
    }
}
