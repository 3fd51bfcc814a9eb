import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// Front of the dial page: caller line, number entry, keys, call and hang-up.
// In the mode "dtmf" every character typed also goes into the call.
FocusScope {
    id: root
    property string callerLabelText: ""
    property string callName: ""
    property string callDuration: "00:00:00"
    property string stateInd: ""
    property int callDirection: 1
    property alias dialNumber: entry.text
    property int duration: 0
    property alias callButton: callButton
    property alias hangupButton: hangupButton
    property alias entry: entry
    property alias keys: keyRepeater
    property alias callerLine: callerLine
    property alias rateText: rateText
    property alias picker: picker
    property alias pickerModel: pickerModel
    property alias pickerSearch: picker.search
    // The in-call side shows in the pad's place (the page keeps it).
    property bool callSideShown: false

    signal hangupClicked()

    width: 260
    height: 400
    focus: true

    // Key table: character, letters, tone slot, long-press character.
    readonly property var keyTable: [
        ["1", "", 2, ""], ["2", "ABC", 3, ""], ["3", "DEF", 4, ""],
        ["4", "GHI", 5, ""], ["5", "JKL", 6, ""], ["6", "MNO", 7, ""],
        ["7", "PQRS", 8, ""], ["8", "TUV", 9, ""], ["9", "WXYZ", 10, ""],
        ["*", "", 15, "p"], ["0", "+", 1, "+"], ["#", "", 16, "w"]
    ]

    function insertText(text, tonenum) {
        entry.appendChar(text);
        if (tonenum !== -1) {
            Dialer.playtone(tonenum);
            Dialer.stoptone(tonenum);
        }
        // With the in-call side showing, the keyboard's digits go into the
        // call as well.
        if (state === "dtmf" || callSideShown)
            Dialer.sendDTMF(text);
    }

    function reset() {
        duration = 0;
        entry.clear();
        callDuration = "00:00:00";
        callName = "";
        callerLabelText = "";
        state = "";
    }

    function callClicked() {
        if (state === "dtmf") {
            flipable.state = "back";
        } else if (callDirection === 3) {
            callDirection = 2;
            Dialer.answerCall();
        } else {
            window.dial(entry.empty ? "" : entry.text, callDirection);
        }
    }

    function hangup() {
        reset();
        if (callDirection === 3)
            callDirection = 2;
        Dialer.hangupAll();
        hangupClicked();
    }

    // The rate query of the call under way, while it is on the wire.
    property var rateRequest: null

    function giveUpRate() {
        if (rateRequest)
            rateRequest.cancel();
        rateRequest = null;
    }

    // The pad's share of a call-state change; runs before the other sides'.
    function callStateChanged(invstate) {
        if (invstate !== 6)
            callerLine.open = true;
        if (invstate === 2) {
            giveUpRate();
            rateText.text = "";
            rateRequest = Support.queryRate(window.currentUser, callerLabelText, rateText);
        }
        // The rate belongs to the call that asked for it: a call that
        // comes in next must not show it under its own number, nor an
        // answer that comes after the call's end.
        if (invstate === 7) {
            giveUpRate();
            state = "";
            callerLine.open = false;
            rateText.text = "";
        }
    }

    function keyFor(character) {
        for (var i = 0; i < keyTable.length; ++i)
            if (keyTable[i][0] === character)
                return keyRepeater.itemAt(i);
        return null;
    }

    // The key under a point of the pad, or null.
    function keyAtPoint(x, y) {
        for (var i = 0; i < keyTable.length; ++i) {
            var key = keyRepeater.itemAt(i);
            var p = key.mapFromItem(root, x, y);
            if (p.x >= 0 && p.y >= 0 && p.x < key.width && p.y < key.height)
                return key;
        }
        return null;
    }

    function openPicker(history) {
        // Emptied first: clearing the search fills the list with contacts.
        picker.clearSearch();
        if (history)
            Support.incrementalSearchHistory(pickerModel, "");
        else
            Support.incrementalSearchContactsEx(pickerModel, "");
        picker.openUnder(entry, 20);
    }

    function choose(index) {
        if (index < 0 || index >= pickerModel.count)
            return;
        var number = pickerModel.get(index).e164;
        picker.hide();
        entry.text = number === undefined || number === null ? "" : String(number);
    }

    Keys.onPressed: keyPressed(event)

    function keyPressed(event) {
        if (event.text.length === 1 && "0123456789*#".indexOf(event.text) >= 0) {
            keyFor(event.text).click();
            event.accepted = true;
        } else if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Back) {
            entry.bksp.clicked();
            event.accepted = true;
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.callClicked();
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape) {
            root.hangup();
            event.accepted = true;
        }
    }

    states: State {
        name: "dtmf"
        PropertyChanges {
            target: callButton
            backgroundImage: "image://theme/back_button"
            activeImage: "image://theme/back_button"
            hoverImage: "image://theme/back_button"
        }
    }

    Column {
        id: column
        y: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: 225

        // The caller line opens in room kept for it, so the entry, the keys
        // and the buttons stay where they are when a call starts: a click
        // aimed at hang-up must not land on a key that slid under the
        // pointer.
        Item {
            width: 225
            height: 60

            Item {
                id: callerLine
                property bool open: false
                width: 225
                height: open ? 60 : 0
                opacity: open ? 1 : 0
                clip: true
                Behavior on height { NumberAnimation { duration: 250 } }
                Behavior on opacity { NumberAnimation { duration: 250 } }

                NameNumberText {
                    objectName: "callerNameText"
                    x: 24
                    width: callerLine.width - x
                    name: root.callName
                    number: root.callerLabelText
                    bareNumber: true
                    color: "white"
                    pixelSize: 15
                }
                Text {
                    id: durationText
                    x: 24
                    y: 22
                    text: root.callDuration
                    color: "white"
                    font.pixelSize: 13
                }
                Text {
                    id: stateText
                    anchors.left: durationText.right
                    anchors.leftMargin: 5
                    y: 22
                    text: root.stateInd
                    color: "white"
                    font.pixelSize: 13
                }
                Text {
                    id: rateText
                    textFormat: Text.PlainText
                    x: 24
                    y: 40
                    text: ""
                    color: "white"
                    font.pixelSize: 13
                }
            }
        }

        Item { width: 1; height: 5 }

        DialNumberEntry {
            id: entry
            anchors.horizontalCenter: parent.horizontalCenter
            // The digits typed go here: the entry shows where the keys land.
            focusMarked: root.activeFocus
            onAddressBookClicked: root.openPicker(false)
            onHistoryClicked: root.openPicker(true)
        }

        Item { width: 1; height: 15 }

        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            Repeater {
                id: keyRepeater
                model: root.keyTable.length
                DialNumPadButton {
                    readonly property var key: root.keyTable[index]
                    text: key[0]
                    detail: key[1]
                    onClicked: root.insertText(key[0], key[2])
                    onPressAndHold: if (key[3] !== "") root.insertText(key[3], -1)
                }
            }
        }

        Item { width: 1; height: 10 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 3
            OperationButton {
                id: callButton
                width: 111
                height: 37
                text: ""
                backgroundImage: "image://theme/icon-m-telephony-call"
                activeImage: "image://theme/icon-m-telephony-call"
                hoverImage: "image://theme/icon-m-telephony-call"
                onClicked: root.callClicked()
            }
            OperationButton {
                id: hangupButton
                width: 111
                height: 37
                text: ""
                backgroundImage: "image://theme/icon-m-telephony-call-end"
                onClicked: root.hangup()
            }
        }
    }

    ListModel { id: pickerModel }

    ContactPicker {
        id: picker
        objectName: "dialPicker"
        model: pickerModel
        rowHeight: 30
        rowsShown: 6
        pickerWidth: 185
        onChosen: root.choose(index)
        onClosed: root.forceActiveFocus()
    }
}
