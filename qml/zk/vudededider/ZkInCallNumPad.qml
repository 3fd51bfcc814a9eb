import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// Back of the dial page: who is on the line, mute, DTMF, hold, record, the
// two levels and hang-up. Reaches the page's `flipable` and `numPad`.
Item {
    id: root
    property string callerLabelText: ""
    property string callName: ""
    property string stateInd: ""
    property string callDuration: "00:00:00"
    property string avatarPath: "export1_96"
    property int duration: 0
    property real volumnValue: 100
    property real microphoneValue: 100

    property bool muted: false
    property bool held: false
    property bool recording: false

    property alias avatarRow: avatarRow
    property alias speakerSlider: speakerSlider
    property alias micSlider: micSlider
    property alias muteButton: muteButton
    property alias dtmfButton: dtmfButton
    property alias holdButton: holdButton
    property alias recordButton: recordButton
    property alias hangupButton: hangupButton

    signal hangupClicked()

    width: 260
    height: 400

    function reset() {
        duration = 0;
        callDuration = "00:00:00";
        callName = "";
    }

    function toggleMute() {
        if (!muted) {
            microphoneValue = micSlider.value;
            volumnValue = speakerSlider.value;
            muted = true;
            micSlider.value = 0;
            speakerSlider.value = 0;
        } else {
            muted = false;
            micSlider.value = microphoneValue;
            speakerSlider.value = volumnValue;
        }
    }

    function toggleHold() {
        if (!held)
            Dialer.hold();
        else
            Dialer.reinvite();
        held = !held;
    }

    function toggleRecord() {
        if (!recording)
            Dialer.startRecording();
        else
            Dialer.stopRecording();
        flipable.hasRecording = true;
        recording = !recording;
    }

    function hangup() {
        reset();
        Dialer.hangupAll();
        hangupClicked();
        numPad.state = "";
    }

    // The in-call side's share of a call-state change: after the pad's,
    // before the page's.
    function callStateChanged(invstate) {
        if (invstate !== 6)
            avatarRow.visible = true;
        if (invstate === 7) {
            if (muted)
                toggleMute();
            held = false;
            recording = false;
            Support.updateConfigValue("mic_level", String(micSlider.value / 100));
            Support.updateConfigValue("speaker_level", String(speakerSlider.value / 100));
            reset();
        }
    }

    function storedLevel(key) {
        var v = parseFloat(Support.getConfigValue(key, "1.0"));
        return isNaN(v) ? 100 : v * 100;
    }

    Component.onCompleted: {
        microphoneValue = storedLevel("mic_level");
        volumnValue = storedLevel("speaker_level");
        micSlider.value = microphoneValue;
        speakerSlider.value = volumnValue;
    }

    component ShadowedIcon: Item {
        property alias source: levelIcon.source
        width: 25
        height: 25
        PageShadow {
            anchors.fill: levelIcon
            source: levelIcon
        }
        Image { id: levelIcon; anchors.fill: parent; sourceSize: Qt.size(25, 25) }
    }

    // Lower than the pad's top, so that the hang-up button lies where the
    // pad's call and hang-up buttons are: a click aimed at hang-up while the
    // card turns still hangs up.
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 59
        width: 222

        Row {
            id: avatarRow
            width: 222
            height: 100
            spacing: 10
            Avatar {
                width: 85
                height: 85
                image: "image://theme/" + root.avatarPath
            }
            Column {
                id: callerColumn
                // A caller's name may be as long as the phone book allows.
                readonly property real room: avatarRow.width - 85 - avatarRow.spacing
                Text { objectName: "callerName"; textFormat: Text.PlainText; text: root.callName; color: "white"
                       font.pixelSize: 15; width: Math.min(implicitWidth, callerColumn.room); elide: Text.ElideRight }
                NumberText { objectName: "callerNumber"; text: root.callerLabelText; color: "white"; font.pixelSize: 15
                             room: callerColumn.room }
                Text { text: root.callDuration; color: "#dfdfdf"; font.pixelSize: 15 }
                Text { text: root.stateInd; color: "white"; font.pixelSize: 15 }
            }
        }

        Item {
            width: 222
            height: 124
            PageShadow {
                anchors.fill: panel
                source: panel
            }

        Rectangle {
            id: panel
            width: 222
            height: 124
            radius: 15
            border.width: 1
            border.color: "#60FFFFFF"
            color: "#60FFFFFF"

            InCallButton {
                id: muteButton
                x: 13
                y: 7
                width: 48
                height: 48
                imgsource: root.muted ? "icon-m-telephony-volume-w" : "icon-m-telephony-volume-off-w"
                onClicked: root.toggleMute()
            }
            InCallButton {
                id: dtmfButton
                x: muteButton.x + 48 + 26
                y: 7
                width: 48
                height: 48
                imgsource: "icon-m-telephony-dialer-w"
                onClicked: {
                    flipable.state = "";
                    numPad.state = "dtmf";
                }
            }
            InCallButton {
                id: holdButton
                x: dtmfButton.x + 48 + 26
                y: 7
                width: 48
                height: 48
                imgsource: root.held ? "icon-l-common-video-playback-w" : "icon-m-transfer-pause-w"
                onClicked: root.toggleHold()
            }
            InCallButton {
                id: recordButton
                x: 13
                y: muteButton.y + 48 + 14
                width: 48
                height: 48
                imgsource: root.recording ? "icon-m-camera-ongoing-recording" : "icon-m-camera-video-record"
                onClicked: root.toggleRecord()
            }
        }
        }

        Item { width: 1; height: 20 }

        Row {
            width: 222
            height: 25
            spacing: 3
            ShadowedIcon { source: "image://theme/icon-m-common-volume-w" }
            Slider {
                id: speakerSlider
                width: 80
                anchors.verticalCenter: parent.verticalCenter
                minimumValue: 0
                maximumValue: 100
                stepSize: 1
                valueIndicatorVisible: true
                onValueChanged: Dialer.setspeakerlevel(value / 100)
            }
            ShadowedIcon { source: "image://theme/icon-m-telephony-microphone" }
            Slider {
                id: micSlider
                width: 80
                anchors.verticalCenter: parent.verticalCenter
                minimumValue: 0
                maximumValue: 100
                stepSize: 1
                valueIndicatorVisible: true
                onValueChanged: Dialer.setmiclevel(value / 100)
            }
        }

        Item { width: 1; height: 10 }

        OperationButton {
            id: hangupButton
            width: 222
            height: 37
            text: ""
            backgroundImage: "image://theme/icon-m-telephony-call-end"
            onClicked: root.hangup()
        }
    }
}
