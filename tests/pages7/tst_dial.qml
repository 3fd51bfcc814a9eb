import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider"
import "../../qml/zk/vudededider/base"
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support

// The dial page with its pad and in-call side, driven by the engine's call
// states; call-log rows land in the real database.
Item {
    id: root
    width: 260
    height: 570

    FakeShell { id: window }

    Item {
        id: style
        property color buttonText: "#ffffff"
        property color buttonDetailText: "#ffffff"
        function icon(key) { return "image://theme/" + key; }
    }

    Item {
        id: pageStack
        property Item currentPage: Item { property var zkDialPage: null }
        function pop() {}
    }

    Component {
        id: dialComponent
        ZkDialPage { width: root.width; height: root.height; visible: true }
    }

    Component {
        id: cardComponent
        CallItemView {}
    }

    TestCase {
        id: tc
        name: "dial"
        when: windowShown

        property var page: null

        function init() {
            Support.iniConfigData(true);
            window.currentUser = "13800138000";
            window.clearCalls();
            window.missedCallNum = 0;
            window.navBarVisible = true;
            Support.write(["calllog"], function (tx) { Support.exec(tx, "DELETE FROM calllog", []); });
            page = dialComponent.createObject(root);
            verify(page !== null);
            pageStack.currentPage.zkDialPage = page;
            tryCompare(page, "state", "first");
            Dialer.clearCalls();
            mainWindow.recorder.clearCalls();
        }

        function cleanup() {
            pageStack.currentPage.zkDialPage = null;
            if (page)
                page.destroy();
            page = null;
        }

        function logRows() {
            var rs = Support.getAllCallLogRs();
            var out = [];
            for (var i = 0; i < rs.rows.length; ++i)
                out.push(rs.rows.item(i));
            return out;
        }

        function callsNamed(name) {
            return Dialer.calls.filter(function (c) { return c.indexOf(name + "(") === 0; });
        }

        // The engine takes levels as floats; compare them as numbers.
        function levels(name) {
            return callsNamed(name).map(function (c) {
                return Math.round(parseFloat(c.substring(name.length + 1)) * 1000) / 1000;
            });
        }

        // "Calling" asks the web service for the rate; its answer comes back
        // into the pad's script instance, so it must land before the page goes.
        function calling() {
            CallManager.emitInvstateChanged(2);
            tryCompare(page.numPad.rateText, "text", "Rate:0.1 Left Minutes:120", 30000);
        }

        function ticks(n) {
            for (var i = 0; i < n; ++i)
                page.callTimer.triggered();
        }

        function test_state_names_data() {
            return [
                { tag: "1", s: 1, text: "Error" },
                { tag: "2", s: 2, text: "Calling" },
                { tag: "3", s: 3, text: "Incoming" },
                { tag: "4", s: 4, text: "Ringing" },
                { tag: "5", s: 5, text: "Connecting" },
                { tag: "unknown keeps the text", s: 9, text: "Ringing", before: 4 }
            ];
        }
        function test_state_names(d) {
            page.callNumber = "4561234";
            if (d.before !== undefined)
                CallManager.emitInvstateChanged(d.before);
            if (d.s === 2)
                calling();
            else
                CallManager.emitInvstateChanged(d.s);
            compare(page.stateInd, d.text);
            compare(page.numPad.stateInd, d.text);
            compare(page.inCallPad.stateInd, d.text);
            compare(page.numPad.callerLabelText, "4561234");
            verify(page.numPad.callerLine.open);
            compare(page.flipable.state, "");
        }

        function test_outgoing_call_is_logged_with_its_duration() {
            page.msisdn = "1234";
            page.callNumber = "4561234";
            page.callDirection = 1;
            calling();
            compare(page.stateInd, "Calling");
            CallManager.emitInvstateChanged(4);
            compare(page.stateInd, "Ringing");
            CallManager.emitInvstateChanged(6);
            compare(page.stateInd, "Connected");
            compare(page.flipable.state, "back");
            verify(page.callTimer.running);
            verify(!window.navBarVisible);
            compare(page.callDuration, "00:00:00");
            ticks(65);
            compare(page.duration, 65);
            compare(page.callDuration, "01:05");
            compare(page.inCallPad.callDuration, "01:05");
            compare(page.numPad.callDuration, "01:05");
            var before = new Date().getTime();
            CallManager.emitInvstateChanged(7);
            var after = new Date().getTime();
            verify(!page.callTimer.running);
            verify(window.navBarVisible);
            compare(page.flipable.state, "");
            compare(page.stateInd, "Disconnected");
            compare(page.numPad.entry.text, "Enter Number");
            compare(page.callDirection, 1);
            compare(window.callLogUpdates, 1);
            compare(window.missedCallNum, 0);
            var rows = logRows();
            compare(rows.length, 1);
            compare(rows[0].number, "4561234");
            compare(Number(rows[0].direction), 1);
            compare(Number(rows[0].duration), 65);
            verify(rows[0].date >= before && rows[0].date <= after, "logged at the disconnection");
            compare(rows[0].username, "13800138000");
        }

        function test_incoming_call_endings_data() {
            return [
                { tag: "abandoned by the caller", reject: false, direction: 3, missed: 1 },
                { tag: "rejected with hang-up", reject: true, direction: 2, missed: 0 }
            ];
        }
        function test_incoming_call_endings(d) {
            page.callNumber = "777";
            page.callName = "Ann";
            page.avatarPath = "default-avatar";
            page.callDirection = 3;
            compare(page.stateInd, "Incoming Call");
            if (d.reject) {
                page.numPad.hangupButton.clicked();
                compare(page.callDirection, 2);
                compare(callsNamed("hangupAll").length, 1);
            }
            CallManager.emitInvstateChanged(7);
            compare(window.missedCallNum, d.missed);
            var rows = logRows();
            compare(rows.length, 1);
            compare(Number(rows[0].direction), d.direction);
            compare(Number(rows[0].duration), 0);
            compare(rows[0].contact, "Ann");
            compare(rows[0].avatar, "default-avatar");
        }

        function test_disconnect_without_a_call_still_logs() {
            CallManager.emitInvstateChanged(7);
            var rows = logRows();
            compare(rows.length, 1);
            compare(rows[0].number, "");
            compare(Number(rows[0].duration), 0);
        }

        function test_recording_prompt() {
            CallManager.emitInvstateChanged(6);
            page.inCallPad.recordButton.clicked();
            compare(callsNamed("startRecording").length, 1);
            verify(page.flipable.hasRecording);
            page.inCallPad.recordButton.clicked();
            page.inCallPad.recordButton.clicked();
            compare(Dialer.calls.filter(function (c) { return /Recording/.test(c); }),
                    ["startRecording()", "stopRecording()", "startRecording()"]);
            CallManager.emitInvstateChanged(7);
            compare(page.flipable.state, "");
            tryCompare(page.recordingPrompt, "visible", true);
            compare(page.inCallPad.recordButton.imgsource, "icon-m-camera-video-record");
            page.recordingPrompt.accepted();
            compare(mainWindow.recorder.calls.filter(function (c) { return c.indexOf("setSaveFileDialog(") === 0; }),
                    ["setSaveFileDialog()"]);
            page.recordingPrompt.hide();
            tryCompare(page.recordingPrompt, "visible", false);
            // The flag stays until a call connects: a failed call asks again.
            calling();
            CallManager.emitInvstateChanged(1);
            CallManager.emitInvstateChanged(7);
            tryCompare(page.recordingPrompt, "visible", true);
        }

        // Key tone slots: digit d plays d + 1, * 15, # 16.
        function test_key_tones_data() {
            var rows = [];
            var chars = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"];
            var slots = [2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 1, 16];
            for (var i = 0; i < chars.length; ++i)
                rows.push({ tag: chars[i], index: i, ch: chars[i], slot: slots[i] });
            return rows;
        }
        function test_key_tones(d) {
            var key = page.numPad.keys.itemAt(d.index);
            compare(key.text, d.ch);
            key.clicked();
            compare(Dialer.calls, ["playtone(" + d.slot + ")", "stoptone(" + d.slot + ")"]);
            compare(page.msisdn, d.ch);
            // In DTMF mode the same key also goes into the call.
            page.numPad.state = "dtmf";
            Dialer.clearCalls();
            key.clicked();
            compare(Dialer.calls, ["playtone(" + d.slot + ")", "stoptone(" + d.slot + ")", "sendDTMF(" + d.ch + ")"]);
            compare(page.msisdn, d.ch + d.ch);
        }

        function test_keyboard_drives_the_pad() {
            page.numPad.forceActiveFocus();
            keyClick(Qt.Key_4);
            keyClick(Qt.Key_Asterisk);
            keyClick(Qt.Key_NumberSign);
            compare(page.msisdn, "4*#");
            compare(callsNamed("playtone"), ["playtone(5)", "playtone(15)", "playtone(16)"]);
            keyClick(Qt.Key_Backspace);
            compare(page.msisdn, "4*");
            keyClick(Qt.Key_Return);
            compare(window.callsOf("dial").length, 1);
            compare(window.callsOf("dial")[0].args, ["4*", 1]);
            keyClick(Qt.Key_Escape);
            compare(callsNamed("hangupAll").length, 1);
            compare(page.msisdn, "Enter Number");
        }

        function test_long_press_characters_data() {
            return [
                { tag: "*", index: 9, ch: "p" },
                { tag: "0", index: 10, ch: "+" },
                { tag: "#", index: 11, ch: "w" }
            ];
        }
        function test_long_press_characters(d) {
            page.numPad.state = "dtmf";
            page.numPad.keys.itemAt(d.index).pressAndHold();
            compare(page.msisdn, d.ch);
            compare(Dialer.calls, ["sendDTMF(" + d.ch + ")"]);
        }

        function test_number_entry() {
            var entry = page.numPad.entry;
            compare(entry.text, "Enter Number");
            compare(entry.textInput.font.pixelSize, 13);
            entry.bksp.clicked();
            compare(entry.text, "Enter Number");
            entry.appendChar("5");
            compare(entry.textInput.font.pixelSize, 20);
            entry.bksp.clicked();
            compare(entry.text, "Enter Number");
            for (var i = 0; i < 12; ++i)
                entry.appendChar("9");
            compare(entry.textInput.font.pixelSize, 13);
            entry.bksp.pressAndHold();
            compare(entry.text, "Enter Number");
        }

        function test_call_button() {
            page.numPad.callButton.clicked();
            compare(window.callsOf("dial")[0].args, ["", 1]);
            // A ringing incoming call is answered instead of dialling.
            page.msisdn = "555";
            page.callDirection = 3;
            page.numPad.callButton.clicked();
            compare(page.callDirection, 2);
            compare(callsNamed("answerCall").length, 1);
            compare(window.callsOf("dial").length, 1);
            // In DTMF mode it turns the card back to the call.
            page.numPad.state = "dtmf";
            compare(page.numPad.callButton.backgroundImage, "image://theme/back_button");
            page.numPad.callButton.clicked();
            compare(page.flipable.state, "back");
            compare(page.numPad.state, "dtmf");
        }

        function test_dtmf_button_and_disconnect() {
            CallManager.emitInvstateChanged(6);
            page.inCallPad.dtmfButton.clicked();
            compare(page.flipable.state, "");
            compare(page.numPad.state, "dtmf");
            compare(page.numPad.stateInd, "Connected");
            CallManager.emitInvstateChanged(7);
            compare(page.numPad.state, "");
            verify(!page.numPad.callerLine.open);
        }

        function test_levels_are_read_and_stored() {
            Support.updateConfigValue("speaker_level", "1.0");
            Support.updateConfigValue("mic_level", "0.5");
            page.destroy();
            page = dialComponent.createObject(root);
            var inCall = page.inCallPad;
            compare(inCall.speakerSlider.value, 100);
            compare(inCall.micSlider.value, 50);
            Dialer.clearCalls();
            CallManager.emitInvstateChanged(6);
            inCall.speakerSlider.value = 35;
            compare(levels("setspeakerlevel"), [0.35]);
            CallManager.emitInvstateChanged(7);
            compare(Support.getConfigValue("speaker_level"), "0.35");
            compare(Support.getConfigValue("mic_level"), "0.5");
        }

        function test_mute_then_hang_up() {
            var inCall = page.inCallPad;
            inCall.speakerSlider.value = 80;
            inCall.micSlider.value = 60;
            CallManager.emitInvstateChanged(6);
            Dialer.clearCalls();
            inCall.muteButton.clicked();
            compare(inCall.muteButton.imgsource, "icon-m-telephony-volume-w");
            compare(callsNamed("setmiclevel"), ["setmiclevel(0)"]);
            compare(callsNamed("setspeakerlevel"), ["setspeakerlevel(0)"]);
            inCall.hangupButton.clicked();
            compare(callsNamed("hangupAll").length, 1);
            CallManager.emitInvstateChanged(7);
            compare(inCall.muteButton.imgsource, "icon-m-telephony-volume-off-w");
            compare(inCall.speakerSlider.value, 80);
            compare(inCall.micSlider.value, 60);
            compare(levels("setmiclevel"), [0, 0.6]);
            compare(levels("setspeakerlevel"), [0, 0.8]);
            compare(Support.getConfigValue("speaker_level"), "0.8");
            compare(Support.getConfigValue("mic_level"), "0.6");
        }

        function test_hold_twice() {
            var hold = page.inCallPad.holdButton;
            CallManager.emitInvstateChanged(6);
            Dialer.clearCalls();
            hold.clicked();
            compare(hold.imgsource, "icon-l-common-video-playback-w");
            hold.clicked();
            compare(Dialer.calls, ["hold()", "reinvite()"]);
            compare(hold.imgsource, "icon-m-transfer-pause-w");
        }

        function test_picker_fills_the_entry() {
            var accounts = Support.getAccounts();
            for (var i = 0; i < accounts.rows.length; ++i)
                Support.deleteAccount(accounts.rows.item(i).id);
            Support.addAccount(window.currentUser, "", false, false, false, "");
            var acc = Support.getAccountIdByName(window.currentUser);
            Support.addContactLocal(0, acc, "export1_96", "", "Bob", 0, "5551", "", "");
            Support.addContactLocal(0, acc, "export1_96", "", "Carl", 0, "6662", "", "");
            Support.insertCalllog("", "", "7773", 1, new Date().getTime(), 0);
            Support.insertCalllog("", "", "8884", 2, new Date().getTime(), 0);
            var pad = page.numPad;

            pad.entry.historyClicked();
            tryCompare(pad.picker, "visible", true);
            compare(pad.pickerModel.count, 1, "only dialled numbers");
            compare(pad.pickerModel.get(0).e164, "7773");
            pad.picker.hide();
            tryCompare(pad.picker, "visible", false);

            pad.entry.addressBookClicked();
            tryCompare(pad.picker, "visible", true);
            compare(pad.pickerModel.count, 2);
            pad.pickerSearch.current = "666";
            compare(pad.pickerModel.count, 1);
            pad.pickerSearch.current = "000";
            compare(pad.pickerModel.count, 0);
            pad.pickerSearch.current = "";
            compare(pad.pickerModel.count, 2);
            pad.choose(1);
            compare(page.msisdn, "6662");
            tryCompare(pad.picker, "visible", false);
            compare(window.callsOf("dial").length, 0, "choosing does not dial");
        }

        function test_incoming_card_data() {
            return [
                { tag: "answer while ringing", action: "answer", before: 3, after: 2, calls: ["answerCall()"] },
                { tag: "answer after the pad answered", action: "answer", before: 2, after: 2, calls: [] },
                { tag: "reject while ringing", action: "reject", before: 3, after: 2, calls: ["hangupAll()"] },
                { tag: "caller gives up", action: "disconnect", before: 3, after: 1, calls: [] }
            ];
        }
        function test_incoming_card(d) {
            var card = cardComponent.createObject(page);
            verify(!card.visible);
            card.state = "incoming";
            card.callMsisdn = "777";
            card.callName = "Ann";
            verify(card.visible);
            compare(card.body.callerLabelText, "777");
            compare(card.body.callNameLabelText, "Ann");
            compare(card.body.stateText, "Incoming...");
            verify(card.body.answerButton.visible);
            page.callDirection = d.before;
            Dialer.clearCalls();
            if (d.action === "answer")
                card.body.answerButton.clicked();
            else if (d.action === "reject")
                card.body.hangupButton.clicked();
            else
                CallManager.emitInvstateChanged(7);
            compare(card.state, "disconnected");
            verify(!card.visible);
            compare(card.body.stateText, "Disconnected");
            compare(Dialer.calls, d.calls);
            compare(page.callDirection, d.after);
            card.destroy();
        }
    }
}
