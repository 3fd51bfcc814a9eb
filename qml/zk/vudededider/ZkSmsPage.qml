import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// Sends text messages through the service and lists those sent.
ZkLoggedInPage {
    id: smsPage
    objectName: "smsPage"
    navBarVisible: true
    pagestackbgVisible: true

    property alias contactModel: receiverRows
    property alias smsHistoryModel: history
    property alias signigtureModel: signatures
    property alias receivers: receiverField
    property alias contentText: contentEdit
    property alias signature: signatureBox
    property alias picker: picker
    property alias infoBar: info
    property alias tabs: tabs
    property alias historyList: historyList
    property alias deleteConfirm: deleteBox
    property int pendingDelete: -1
    property int pendingDeleteIndex: -1

    ListModel { id: receiverRows }
    ListModel { id: history }
    ListModel { id: signatures }

    function reloadModel() {
        Support.fillCallbackModel(3, signatures);
        if (signatures.count > 0) {
            signatureBox.currentIndex = 0;
            signatureBox.current = signatures.get(0).content;
        }
        Support.fillSmsModel(history);
    }

    function reset() {
        receiverField.current = "";
        signatureBox.current = "";
        contentEdit.text = "";
    }

    function showBriefly(text) {
        info.text = text;
        info.show();
        infoTimer.restart();
    }

    function openPicker() {
        picker.clearSearch();
        Support.incrementalSearchContactsEx(receiverRows, "");
        picker.openUnder(receiverField, -14);
    }

    function toggleReceiver(i) {
        receiverRows.setProperty(i, "ischecked", !receiverRows.get(i).ischecked);
        var picked = [];
        for (var r = 0; r < receiverRows.count; ++r)
            if (receiverRows.get(r).ischecked)
                picked.push(receiverRows.get(r).e164);
        receiverField.current = picked.join(",");
    }

    function send() {
        if (receiverField.current === "") {
            showBriefly(qsTr("Please select contact first"));
            return;
        }
        if (contentEdit.text === "") {
            showBriefly(qsTr("Please fill content first"));
            return;
        }
        var signed = signatureBox.current;
        Support.insertCallback(3, signed);
        reloadModel();
        signatureBox.current = signed;
        infoTimer.stop();
        window.sendSms(receiverField.current, signed, contentEdit.text, info);
    }

    function followNewMessages() {
        var old = Support.selectOldMessages();
        if (old) {
            for (var i = 0; i < old.rows.length; ++i) {
                var id = old.rows.item(i).id;
                for (var r = 0; r < history.count; ++r) {
                    if (history.get(r).messageid === id) {
                        history.remove(r);
                        break;
                    }
                }
            }
        }
        Support.deleteOldMessages();
        var rs = Support.getLastMessage();
        for (var j = 0; j < rs.rows.length; ++j)
            history.insert(0, Support.smsListRow(rs.rows.item(j)));
        reset();
    }

    function editMessage(i) {
        receiverField.current = history.get(i).receiver;
        contentEdit.text = history.get(i).content;
        tabs.current = 0;
    }

    onSmsMessagesUpdated: followNewMessages()
    Component.onCompleted: {
        reloadModel();
        startTimer.start();
    }

    Timer {
        id: startTimer
        interval: 1
        onTriggered: smsPage.state = "first"
    }
    Timer {
        id: infoTimer
        interval: 2000
        onTriggered: info.hide()
    }

    states: State {
        name: "first"
        PropertyChanges { target: tabs; x: 0; opacity: 1 }
    }
    transitions: Transition {
        to: "first"
        NumberAnimation { target: tabs; properties: "x,opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }

    component FormLabel: Text {
        font.pixelSize: 13
        font.bold: true
        color: "black"
    }

    FontMetrics {
        id: detailFont
        font.pixelSize: 12
    }

    // A text word-wrapped in a box of its own height, scrolled inside it;
    // the marks tell that there is more above or below.
    component ScrolledText: Item {
        property alias text: shown.text
        property alias wrapMode: shown.wrapMode
        readonly property real contentHeight: shown.contentHeight

        Flickable {
            id: area
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: shown.contentHeight
            boundsBehavior: Flickable.StopAtBounds
            // A text that fits leaves the click to the row, which closes.
            interactive: contentHeight > height
            Text {
                id: shown
                width: area.width
                // The marks lie beside the letters, not over them.
                rightPadding: moreDown.width
                font.pixelSize: 12
                textFormat: Text.PlainText
            }
        }
        Image {
            anchors.right: parent.right
            anchors.top: parent.top
            visible: area.contentY > 0
            source: style.icon("moreup")
        }
        Image {
            id: moreDown
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: area.contentY + area.height < area.contentHeight - 0.5
            source: style.icon("moredown")
        }
    }

    TabWidget {
        id: tabs
        objectName: "smsTabs"
        x: smsPage.width
        opacity: 0
        width: parent.width
        height: parent.height

        Item {
            id: formTab
            property string iconsource: "icon-m-content-chat"
            property string title: qsTr("Sms")
            visible: state === "show"

            Column {
                id: form
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                spacing: 10
                // Everything but the message box, which has what is left.
                readonly property real fixedHeight: receiverLabel.height + receiverRow.height
                    + contentLabel.height + signatureLabel.height + signatureBox.height + buttonRow.height
                    + info.height + 7 * spacing

                FormLabel { id: receiverLabel; text: qsTr("Receiver:") }
                Row {
                    id: receiverRow
                    z: 2
                    ContactSelect {
                        id: receiverField
                        objectName: "receiverField"
                        width: 170
                        height: 28
                        KeyNavigation.tab: contentEdit
                        // Into the picker's rows while it is open; a closed one
                        // would hold the keyboard out of sight.
                        Keys.onDownPressed: if (picker.visible && picker.enabled) picker.enterList()
                    }
                    BorderImage {
                        objectName: "addReceiverButton"
                        width: 30
                        height: 28
                        source: style.icon("lineedit-bg")
                        border { left: 4; top: 4; right: 4; bottom: 4 }
                        Image {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            opacity: addArea.containsMouse ? 0.8 : 1
                            source: style.icon("icon-m-input-add")
                        }
                        MouseArea {
                            id: addArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: smsPage.openPicker()
                        }
                    }
                }
                FormLabel { id: contentLabel; text: qsTr("Content:") }
                BorderImage {
                    objectName: "contentBox"
                    width: 200
                    // Gives way to a message under the buttons that the tab
                    // has no room for.
                    height: Math.max(40, Math.min(130, formTab.height - 2 * form.y - form.fixedHeight))
                    source: style.icon("lineedit-bg")
                    border { left: 4; top: 4; right: 4; bottom: 4 }
                    Flickable {
                        id: contentArea
                        anchors.fill: parent
                        anchors.margins: 4
                        clip: true
                        contentWidth: width
                        contentHeight: contentEdit.height
                        function ensureVisible(r) {
                            if (contentY >= r.y)
                                contentY = r.y;
                            else if (contentY + height <= r.y + r.height)
                                contentY = r.y + r.height - height;
                        }
                        TextEdit {
                            id: contentEdit
                            objectName: "contentEdit"
                            width: contentArea.width
                            // The whole box takes the click that starts typing.
                            height: Math.max(contentArea.height, paintedHeight)
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 12
                            selectByMouse: true
                            onCursorRectangleChanged: contentArea.ensureVisible(cursorRectangle)
                        }
                    }
                }
                FormLabel { id: signatureLabel; text: qsTr("Signed Name:") }
                DepartmentCombobox {
                    id: signatureBox
                    objectName: "signatureCombo"
                    z: 1
                    width: 200
                    height: 30
                    model: signatures
                    tabTarget: receiverField
                }
                Row {
                    id: buttonRow
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    Button {
                        objectName: "sendButton"
                        width: 70
                        text: qsTr("Send")
                        onClicked: smsPage.send()
                    }
                    Button {
                        objectName: "resetButton"
                        width: 70
                        text: qsTr("Reset")
                        onClicked: smsPage.reset()
                    }
                }
                InfoBar {
                    id: info
                    objectName: "infoBar"
                    width: 200
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "<center>" + qsTr("Send successfully") + "</center>"
                }
            }

            states: State { name: "show" }
        }

        Item {
            id: historyTab
            property string iconsource: "icon-m-conversation"
            property string title: qsTr("Sms History")
            clip: true

            ListView {
                id: historyList
                objectName: "smsHistoryList"
                width: parent.width
                height: parent.height
                x: historyTab.width
                opacity: 0
                spacing: 5
                clip: true
                model: history
                interactive: !openRow
                property bool openRow: false
                delegate: Item {
                    id: smsRow
                    width: historyList.width
                    height: 50
                    // Also while it grows or shrinks, nothing of the row
                    // is drawn over the rows below.
                    clip: true
                    readonly property int openHeight: 250
                    property bool open: false

                    Rectangle {
                        id: rowBackground
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 5
                        color: "ivory"
                        border.color: "orange"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            smsRow.open = !smsRow.open;
                            historyList.openRow = smsRow.open;
                            if (smsRow.open)
                                historyList.positionViewAtIndex(index, ListView.Beginning);
                        }
                    }
                    Item {
                        id: compact
                        anchors.fill: parent
                        Image {
                            id: smsIcon
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            source: style.icon("smallsms")
                        }
                        // Both end before the date, however narrow the row.
                        Text {
                            objectName: "rowReceivers"
                            x: smsIcon.x + smsIcon.width + 10
                            y: 10
                            width: Math.max(0, Math.min(100, shortDate.x - 5 - x))
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            textFormat: Text.PlainText
                            text: receiver
                        }
                        Text {
                            x: smsIcon.x + smsIcon.width + 10
                            y: 30
                            width: Math.max(0, Math.min(100, shortDate.x - 5 - x))
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            textFormat: Text.PlainText
                            text: content
                        }
                    }
                    Text {
                        id: shortDate
                        objectName: "rowDate"
                        anchors.right: parent.right
                        anchors.rightMargin: 65
                        y: 25 - height / 2
                        font.pixelSize: 12
                        text: Support.shownDate(date, false)
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 5
                        y: 15
                        spacing: 10
                        RowButton {
                            objectName: "editSmsButton"
                            iconKey: "editsms"
                            onActivated: smsPage.editMessage(index)
                        }
                        RowButton {
                            objectName: "deleteSmsButton"
                            iconKey: "edit-clear"
                            imageSize: 24
                            onActivated: {
                                smsPage.pendingDelete = messageid;
                                deleteBox.show();
                            }
                        }
                    }
                    // The opened row keeps its details inside it, whatever
                    // their length: the receivers and the text scroll in
                    // boxes of their own in the room under the top line.
                    Item {
                        id: details
                        x: 10
                        y: 50
                        width: parent.width - 20
                        height: smsRow.openHeight - y - 6
                        opacity: 0
                        Column {
                            width: parent.width
                            spacing: 4
                            FormLabel { text: qsTr("Date") }
                            Text {
                                objectName: "rowFullDate"
                                font.pixelSize: 12
                                text: Support.shownDate(date, true)
                            }
                            FormLabel { text: qsTr("Receiver") }
                            ScrolledText {
                                objectName: "rowFullReceivers"
                                width: details.width
                                // Up to three lines; the message has the rest.
                                height: Math.min(contentHeight, 3 * detailFont.height)
                                wrapMode: Text.WrapAnywhere
                                text: receiver
                            }
                            FormLabel { text: qsTr("Content") }
                            ScrolledText {
                                objectName: "rowFullContent"
                                width: details.width
                                // Whole lines, so the last one shown is not cut across.
                                height: Math.max(0, Math.floor((details.height - y) / detailFont.height)
                                                    * detailFont.height)
                                wrapMode: Text.Wrap
                                text: content
                            }
                        }
                    }
                    states: State {
                        name: "Details"
                        when: smsRow.open
                        PropertyChanges { target: smsRow; height: smsRow.openHeight }
                        PropertyChanges { target: rowBackground; color: "white" }
                        PropertyChanges { target: compact; opacity: 0 }
                        PropertyChanges { target: details; opacity: 1 }
                    }
                    transitions: Transition {
                        NumberAnimation { properties: "height,opacity"; duration: 300 }
                        ColorAnimation { duration: 500 }
                    }
                }
            }
            ScrollIndicator { target: historyList }

            states: State {
                name: "show"
                PropertyChanges { target: historyList; x: 0; opacity: 1 }
            }
            transitions: Transition {
                to: "show"
                NumberAnimation { target: historyList; properties: "x,opacity"; duration: 200 }
            }
        }
    }

    ContactPicker {
        id: picker
        objectName: "receiverPicker"
        model: receiverRows
        rowHeight: receiverField.height
        rowsShown: 5
        pickerWidth: receiverField.width + 28
        checkable: true
        onToggled: smsPage.toggleReceiver(index)
    }

    ModalMessageBox {
        id: deleteBox
        objectName: "deleteSmsConfirm"
        title: qsTr("Delete Confirm")
        text: qsTr("Delete the selected item?")
        fogClickable: true
        onAccepted: {
            var id = smsPage.pendingDelete;
            smsPage.pendingDelete = -1;
            for (var r = 0; r < history.count; ++r) {
                if (history.get(r).messageid === id) {
                    history.remove(r);
                    break;
                }
            }
            Support.deleteSmsById(id);
        }
        onRejected: smsPage.pendingDelete = -1
    }
}
