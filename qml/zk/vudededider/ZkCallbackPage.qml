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
        picker.clearSearch();
        fill();
        picker.openUnder(destinationEntry, 20);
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
        window.callBack(own, to, info);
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

    ContactPicker {
        id: picker
        objectName: "contactPicker"
        model: pickerRows
        rowHeight: 30
        rowsShown: 6
        pickerWidth: 185
        onChosen: callbackPage.choose(index)
    }
}
