import QtQuick 2.15

// A titled dialog with OK and Cancel on a fog.
ModalFog {
    id: dialog

    property string title: ""
    property bool alignTitleCenter: false
    property alias content: contentArea.data
    property alias buttonRow: footer.data
    property bool showAcceptButton: true
    property bool showCancelButton: true
    property bool acceptButtonEnabled: true
    property bool cancelButtonEnabled: true
    property string acceptButtonText: qsTr("OK")
    property string cancelButtonText: qsTr("Cancel")
    property string acceptButtonImage: "image://theme/button-default"
    property string acceptButtonImagePressed: "image://theme/button-default-pressed"
    property string cancelButtonImage: "image://theme/button-normal"
    property string cancelButtonImagePressed: "image://theme/button-pressed"
    property real leftMargin: 0
    property real rightMargin: 0
    property real topMargin: 0
    property real bottomMargin: 0
    property real buttonMaxWidth: width / 2.1
    property real buttonMinWidth: width * 0.25
    property real buttonMaxHeight: 50
    property real buttonMinHeight: 50
    property real sizeHintWidth: 600
    property real sizeHintHeight: 300
    property real decorationHeight: header.height + footer.height + topMargin + bottomMargin
    property real verticalOffset: topItemHelper.topDecorationHeight

    // The translation decides the order of the default buttons.
    readonly property bool rightToLeft: qsTr("left-to-right") === "right-to-left"
    readonly property real topW: topItemHelper.topWidth
    readonly property real topH: topItemHelper.topHeight - topItemHelper.topDecorationHeight

    fogClickable: false

    // Return is OK and Escape is Cancel, as on the buttons; OK wears the
    // focus mark while the dialog has the keyboard.
    function handleKey(event) {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && acceptButton.visible
                && acceptButton.enabled) {
            dialog.accepted()
            dialog.hide()
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && cancelButton.visible && cancelButton.enabled) {
            dialog.rejected()
            dialog.hide()
            event.accepted = true
        }
    }
    width: sizeHintWidth < 0.95 * topW ? Math.max(sizeHintWidth, 0.2 * topW) : 0.95 * topW
    height: sizeHintHeight < 0.95 * topH ? Math.max(sizeHintHeight, decorationHeight) : 0.95 * topH
    x: (topW - width) / 2
    y: (topItemHelper.topHeight - height + verticalOffset) / 2

    ThemeImage {
        id: background
        width: dialog.width
        height: dialog.height
        source: "image://theme/modal-dialog-background"
        border { left: 6; top: 77; right: 6; bottom: 64 }
        clip: true

        // Clicks on the dialog itself never reach the fog.
        MouseArea { anchors.fill: parent }

        Text {
            id: header
            x: 20
            width: parent.width - 40
            height: 77
            text: dialog.title
            font.bold: true
            font.pixelSize: dialog.theme.dialogTitleFontPixelSize
            color: dialog.theme.dialogTitleFontColor
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: dialog.alignTitleCenter ? Text.AlignHCenter : Text.AlignLeft
            elide: Text.ElideRight
        }

        Item {
            id: contentArea
            anchors {
                top: header.bottom; bottom: footerBox.top; left: parent.left; right: parent.right
                topMargin: dialog.topMargin; bottomMargin: dialog.bottomMargin
                leftMargin: dialog.leftMargin; rightMargin: dialog.rightMargin
            }
            clip: true
        }

        Item {
            id: footerBox
            anchors { bottom: parent.bottom; left: parent.left; right: parent.right }
            height: 64
            clip: true

            Row {
                id: footer
                anchors.centerIn: parent
                height: parent.height
                spacing: 16
                layoutDirection: dialog.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight

                UXButton {
                    id: acceptButton
                    objectName: "acceptButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: dialog.showAcceptButton
                    enabled: dialog.acceptButtonEnabled
                    text: dialog.acceptButtonText
                    height: 50
                    width: Math.max(dialog.buttonMinWidth, Math.min(dialog.buttonMaxWidth, implicitWidth))
                    bgSourceUp: dialog.acceptButtonImage
                    bgSourceDn: dialog.acceptButtonImagePressed
                    FocusMark { shown: dialog.activeFocus }
                    onClicked: {
                        dialog.accepted()
                        dialog.hide()
                    }
                }
                UXButton {
                    id: cancelButton
                    objectName: "cancelButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: dialog.showCancelButton || dialog.onlyFallback
                    enabled: dialog.cancelButtonEnabled
                    text: dialog.cancelButtonText
                    height: 50
                    width: Math.max(dialog.buttonMinWidth, Math.min(dialog.buttonMaxWidth, implicitWidth))
                    bgSourceUp: dialog.cancelButtonImage
                    bgSourceDn: dialog.cancelButtonImagePressed
                    onClicked: {
                        dialog.rejected()
                        dialog.hide()
                    }
                }
            }
        }
    }

    // With neither default button shown and no button of the user's, a
    // dialog would have no way out: Cancel stays.
    readonly property bool onlyFallback: !showAcceptButton && !showCancelButton
                                         && footer.children.length <= 2
}
