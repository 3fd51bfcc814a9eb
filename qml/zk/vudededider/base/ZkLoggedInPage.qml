import QtQuick 2.15

// Base of the pages shown after log-in: the "Logout" and "Quit" menu with
// its confirmation, and the loaders the shell puts the call cards into.
AppPage {
    id: page

    property string dialogTitle: ""
    property string dialogContent: ""
    property string menuAction: ""
    property alias dialingCall: dialingCallLoader
    property alias incomingCall: incomingCallLoader
    property alias confirmDialog: confirm

    actionMenuModel: [qsTr("Logout"), qsTr("Quit")]
    actionMenuPayload: [1, 2]
    actionMenuTitle: qsTr("Ro Ruzed")

    MeeGoTouchStyle { id: style }

    onActionMenuTriggered: {
        if (selectedItem === 1) {
            dialogTitle = qsTr("Logout")
            dialogContent = qsTr("Do you want logout,change account?")
            menuAction = "logout"
            confirm.open()
        } else if (selectedItem === 2) {
            dialogTitle = qsTr("Quit")
            dialogContent = qsTr("Do you want quit the application?")
            menuAction = "quit"
            confirm.open()
        }
    }

    Loader {
        id: dialingCallLoader
        anchors.fill: parent
        z: 10
    }
    Loader {
        id: incomingCallLoader
        anchors.fill: parent
        z: 10
    }

    Dialog {
        id: confirm
        ofShell: true

        onAccepted: {
            if (page.menuAction === "logout")
                window.logout()
            else if (page.menuAction === "quit")
                mainWindow.quitApp()
        }

        title: Item {
            id: titleRow
            width: parent ? parent.width : 0
            height: 40
            Image {
                x: 5
                anchors.verticalCenter: parent.verticalCenter
                height: titleRow.height - 10
                width: 40
                fillMode: Image.PreserveAspectFit
                source: style.icon("icon-l-contacts")
            }
            Text {
                x: 50
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                font.bold: true
                text: page.dialogTitle
            }
            Image {
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                source: style.icon("icon-m-framework-close")
                MouseArea {
                    objectName: "confirmClose"
                    anchors.fill: parent
                    onClicked: confirm.reject()
                }
            }
        }

        content: Item {
            width: parent ? parent.width : 0
            height: 300
            Text {
                anchors.fill: parent
                anchors.margins: 10
                color: "white"
                font.pixelSize: 22
                wrapMode: Text.WordWrap
                text: page.dialogContent
            }
        }

        buttons: Row {
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            spacing: 10
            DialogButton {
                objectName: "confirmOk"
                text: qsTr("OK")
                focusMarked: confirm.activeFocus
                onClicked: confirm.accept()
            }
            DialogButton {
                objectName: "confirmCancel"
                text: qsTr("Cancel")
                onClicked: confirm.reject()
            }
        }
    }
}
