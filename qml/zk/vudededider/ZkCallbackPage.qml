import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// Asks the service to ring the user's own phone and join it to a destination.
ZkLoggedInPage {
    id: callbackPage
    objectName: "callbackPage"
    navBarVisible: true
    pagestackbgVisible: true

    property alias callerModel: callers
    property alias calleeModel: callees
    property alias contactModel: pickerRows
    property alias caller: callerBox
    property alias destination: destinationEntry
    property alias picker: picker
    property alias infoBar: info

    ListModel { id: callers }
    ListModel { id: callees }
    ListModel { id: pickerRows }

    function reloadModel() {
        Support.fillCallbackModel(1, callers);
        Support.fillCallbackModel(2, callees);
    }

    // The search field is emptied before the rows are filled: its edit
    // handler would otherwise replace history rows with contacts.
    function openPicker(fill) {
        pickerSearch.current = "";
        fill();
        picker.show();
        pickerSearch.forceActiveFocus();
    }

    function choose(i) {
        if (i < 0 || i >= pickerRows.count)
            return;
        destinationEntry.text = pickerRows.get(i).e164;
        picker.hide();
    }

    function dial() {
        var own = callerBox.current;
        var to = destinationEntry.text;
        Support.insertCallback(1, own);
        Support.insertCallback(2, to);
        reloadModel();
        info.show();
        Support.callBack(own, to, info);
    }

    function reset() {
        callerBox.current = "";
        destinationEntry.text = "";
    }

    Component.onCompleted: reloadModel()

    component FormLabel: Text {
        font.pixelSize: 13
        font.bold: true
        color: "black"
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.topMargin: 50

        FormLabel {
            id: callerLabel
            y: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Your own phone number:")
        }
        DepartmentCombobox {
            id: callerBox
            objectName: "callerCombo"
            z: 2
            width: 225
            height: 30
            anchors.top: callerLabel.bottom
            anchors.topMargin: 18
            anchors.horizontalCenter: parent.horizontalCenter
            model: callers
        }
        FormLabel {
            id: destinationLabel
            anchors.top: callerBox.top
            anchors.topMargin: 40
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Dial Number:")
        }
        CallbackDialNumberEntry {
            id: destinationEntry
            objectName: "destinationEntry"
            anchors.top: destinationLabel.bottom
            anchors.topMargin: 18
            anchors.horizontalCenter: parent.horizontalCenter
            onAddressBookClicked: callbackPage.openPicker(function () {
                Support.incrementalSearchContactsEx(pickerRows, "");
            })
            onHistoryClicked: callbackPage.openPicker(function () {
                Support.incrementalSearchHistory(pickerRows, "");
            })
        }
        Row {
            id: buttons
            anchors.top: destinationEntry.top
            anchors.topMargin: 100
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Button {
                objectName: "dialButton"
                text: qsTr("Dial")
                onClicked: callbackPage.dial()
            }
            Button {
                objectName: "resetButton"
                text: qsTr("Reset")
                onClicked: callbackPage.reset()
            }
        }
        InfoBar {
            id: info
            objectName: "infoBar"
            width: 200
            anchors.top: buttons.bottom
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "<center>" + qsTr("Send successfully") + "</center>"
        }
    }

    ListModalFog {
        id: picker
        objectName: "contactPicker"
        fogMaskVisible: false
        modalSurfaceX: content.x + destinationEntry.x + 20
        modalSurfaceY: content.y + destinationEntry.y + 70

        Item {
            id: pickerSurface
            x: picker.modalSurfaceX
            y: picker.modalSurfaceY
            width: 185
            height: pickerBackground.height + 37

            BorderImage {
                id: pickerBackground
                width: parent.width
                height: Math.min(30 * pickerRows.count + 10, 30 * 6) + 10
                source: style.icon("menu")
                border { left: 6; top: 6; right: 6; bottom: 6 }

                ListView {
                    id: pickerList
                    objectName: "pickerList"
                    anchors.fill: parent
                    anchors.topMargin: 10
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationWraps: true
                    cacheBuffer: pickerRows.count >= 5 ? (pickerRows.count - 4) * 28 : 0
                    model: pickerRows
                    highlight: Rectangle { color: "#C2E2F7"; radius: 5 }
                    highlightMoveDuration: 0
                    delegate: Item {
                        width: pickerList.width
                        height: 30
                        Image {
                            id: pickerAvatar
                            x: 5
                            width: 30
                            height: 30
                            source: avatar ? style.icon(avatar) : ""
                        }
                        Text {
                            anchors.left: pickerAvatar.right
                            anchors.leftMargin: 5
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 12
                            color: "#616261"
                            text: name + "(" + e164 + ")"
                        }
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            onEntered: pickerList.currentIndex = index
                            onClicked: callbackPage.choose(index)
                        }
                    }
                    Keys.onReturnPressed: callbackPage.choose(currentIndex)
                    Keys.onEnterPressed: callbackPage.choose(currentIndex)
                }
            }

            BorderImage {
                width: parent.width
                height: 42
                anchors.top: pickerBackground.bottom
                anchors.topMargin: -5
                source: style.icon("menu")
                border { left: 6; top: 6; right: 6; bottom: 6 }
                SmsContactSelect {
                    id: pickerSearch
                    objectName: "pickerSearch"
                    width: parent.width - 10
                    anchors.centerIn: parent
                    onInputChanged: Support.incrementalSearchContactsEx(pickerRows, text)
                    onEnterPressed: {
                        pickerList.currentIndex = 0;
                        pickerList.forceActiveFocus();
                    }
                }
            }
        }
    }
}
