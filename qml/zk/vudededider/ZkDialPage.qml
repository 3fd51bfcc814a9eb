import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// The calling page: a card with the dial pad in front and the in-call side
// behind. Turns the engine's call states into texts, times the call, logs
// it when it ends and offers to keep a recording.
ZkLoggedInPage {
    id: page
    objectName: "dialPage"
    navBarVisible: true

    property string callNumber: ""
    property string callName: ""
    property string avatarPath: "export1_96"
    property alias callDirection: numPad.callDirection
    property alias msisdn: numPad.dialNumber
    property string stateInd: ""
    property int duration: 0
    property string callDuration: "00:00:00"
    property real startat: 0
    // From a call's first state (an incoming call: from its ringing) to its
    // end: the incoming card or the call's side is up, and no message may
    // cover it.
    property bool callUnderWay: false
    onCallUnderWayChanged: if (typeof window.dialPageCallChanged === "function") window.dialPageCallChanged(page)

    property alias flipable: flipable
    property alias numPad: numPad
    property alias inCallPad: inCallPad
    property alias avatarRow: inCallPad.avatarRow
    property alias callTimer: callTimer
    property alias recordingPrompt: recordingPrompt

    readonly property var stateNames: ["", qsTr("Error"), qsTr("Calling"), qsTr("Incoming"), qsTr("Ringing"),
                                       qsTr("Connecting"), qsTr("Connected"), qsTr("Disconnected")]

    function reset() {
        duration = 0;
        callDuration = "00:00:00";
        callName = "";
        msisdn = "";
        callDirection = 1;
        // The next call's state texts arrive before its number: they must
        // not open the caller line on this call's number.
        callNumber = "";
    }

    onCallDirectionChanged: {
        if (callDirection === 3) {
            stateInd = qsTr("Incoming Call");
            callUnderWay = true;
        }
    }

    onStateIndChanged: {
        numPad.stateInd = stateInd;
        inCallPad.stateInd = stateInd;
        numPad.callerLabelText = callNumber;
        inCallPad.callerLabelText = callNumber;
        numPad.callName = callName;
        inCallPad.callName = callName;
    }

    onCallNumberChanged: {
        numPad.callerLabelText = callNumber;
        inCallPad.callerLabelText = callNumber;
    }

    onCallNameChanged: {
        numPad.callName = callName;
        inCallPad.callName = callName;
        numPad.callerLabelText = callNumber;
    }

    function connected() {
        flipable.state = "back";
        flipable.hasRecording = false;
        stateInd = qsTr("Connected");
        callTimer.start();
        window.navBarVisible = false;
    }

    function disconnected() {
        stateInd = qsTr("Disconnected");
        startat = new Date().getTime();
        window.navBarVisible = true;
        if (callDirection === 3)
            window.missedCallNum += 1;
        Support.insertCalllog(avatarPath, callName, callNumber, callDirection, startat, duration);
        window.callLogUpdated();
        callTimer.stop();
        flipable.state = "";
        reset();
        callUnderWay = false;
        if (flipable.hasRecording)
            recordingPrompt.show();
    }

    function callStateChanged(invstate) {
        numPad.callStateChanged(invstate);
        inCallPad.callStateChanged(invstate);
        if (invstate === 6)
            connected();
        else if (invstate === 7)
            disconnected();
        else if (invstate >= 1 && invstate <= 5)
            stateInd = stateNames[invstate];
        if (invstate >= 2 && invstate <= 6)
            callUnderWay = true;
    }

    Connections {
        target: CallManager
        function onInvstateChanged(invstate) { page.callStateChanged(invstate) }
    }

    Timer {
        id: callTimer
        interval: 1000
        repeat: true
        onTriggered: {
            page.duration += 1;
            page.callDuration = Support.friendlyDuration(page.duration);
            inCallPad.callDuration = page.callDuration;
        }
    }

    // Held by Binding elements rather than plain bindings: the pad's
    // own reset() assigns both, which would cut a plain binding and
    // leave the DTMF caller line at zero from then on.
    Binding { target: numPad; property: "callDuration"; value: page.callDuration }
    Binding { target: numPad; property: "duration"; value: page.duration }

    Timer { id: firstTimer; interval: 1; running: true; onTriggered: page.state = "first" }

    MouseArea {
        anchors.fill: parent
        onClicked: numPad.forceActiveFocus()
    }

    // While the page and its card slide in, the keys are not yet where the
    // user sees them land: a press aimed at the place a key settles on goes
    // to that key, not to whatever passes under the pointer at the moment.
    // (x, y) is the point in the page once it has arrived; the page stack
    // calls this while the page itself is still on its way.
    readonly property real settledCardX: (page.width - flipable.width) / 2
    function pressWhileArriving(x, y) {
        var p = numPad.mapFromItem(page, x + flipable.x - settledCardX, y);
        var key = numPad.keyAtPoint(p.x, p.y);
        if (key)
            key.click();
        numPad.forceActiveFocus();
    }
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: flipable.x !== page.settledCardX && flipable.state === ""
        onPressed: page.pressWhileArriving(mouse.x, mouse.y)
    }

    // The pad takes the keyboard whenever the page comes up, after log-in
    // too, so digits typed go into the entry without a click first.
    onActivated: numPad.forceActiveFocus()
    onVisibleChanged: if (visible) numPad.forceActiveFocus()

    FocusScope {
        id: cardScope
        anchors.fill: parent
        focus: true

        // The pad is hidden while the in-call side shows and so loses the
        // keyboard to this scope; its keys (digits as DTMF, Escape to hang
        // up) must work on that side as well.
        Keys.onPressed: numPad.keyPressed(event)

        Flipable {
            id: flipable
            property bool hasRecording: false
            x: page.width
            width: page.width
            height: page.height
            opacity: 0

            front: ZkDialNumPad {
                id: numPad
                width: flipable.width
                height: flipable.height
                focus: true
                callSideShown: flipable.state === "back"
            }

            back: ZkInCallNumPad {
                id: inCallPad
                width: flipable.width
                height: flipable.height
                avatarPath: page.avatarPath
            }

            transform: Rotation {
                id: turn
                origin.x: flipable.width / 2
                origin.y: flipable.height / 2
                axis { x: 0; y: 1; z: 0 }
                angle: 0
            }

            states: State {
                name: "back"
                PropertyChanges { target: turn; angle: 180 }
            }
            // Back on the pad side the pad takes the keyboard again.
            onSideChanged: if (side === Flipable.Front && page.visible) numPad.forceActiveFocus()

            transitions: Transition {
                ParallelAnimation {
                    NumberAnimation { target: turn; property: "angle"; duration: 600 }
                    SequentialAnimation {
                        NumberAnimation { target: flipable; property: "scale"; to: 0.75; duration: 300 }
                        NumberAnimation { target: flipable; property: "scale"; to: 1.0; duration: 300 }
                    }
                }
            }
        }
    }

    ModalMessageBox {
        id: recordingPrompt
        title: qsTr("Phone Recording")
        text: qsTr("Save Record file?")
        showAcceptButton: true
        showCancelButton: true
        fogClickable: true
        onAccepted: mainWindow.setSaveFileDialog("")
    }

    states: State {
        name: "first"
        PropertyChanges { target: flipable; x: (page.width - flipable.width) / 2; opacity: 1 }
    }

    transitions: Transition {
        NumberAnimation { properties: "x,y,opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
