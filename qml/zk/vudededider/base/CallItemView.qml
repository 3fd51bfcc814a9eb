import QtQuick 2.15

// The incoming-call card the shell lays over the dial page.
Item {
    id: root
    property alias callMsisdn: body.callMsisdn
    property alias callName: body.callName
    property alias avatarPath: body.avatarPath
    property alias body: body

    width: parent ? parent.width : 260
    height: 400
    state: "disconnected"

    function reset() {
        state = "disconnected";
    }

    function dialPage() {
        var current = typeof pageStack !== "undefined" && pageStack ? pageStack.currentPage : null;
        return current && current.zkDialPage ? current.zkDialPage : null;
    }

    function answer() {
        var page = dialPage();
        if (page && page.callDirection === 3) {
            page.callDirection = 2;
            Dialer.answerCall();
        }
        reset();
    }

    function reject() {
        var page = dialPage();
        // A rejected call is logged as received, not as missed.
        if (page && page.callDirection === 3)
            page.callDirection = 2;
        Dialer.hangupAll();
        reset();
    }

    Connections {
        target: CallManager
        function onInvstateChanged(invstate) {
            // Answered from the pad (Enter or its call button) the call
            // connects without the card's Answer: the card goes then too.
            if (invstate === 6 || invstate === 7)
                root.reset();
        }
    }

    CallItemViewLarge {
        id: body
        anchors.fill: parent
        state: root.state === "incoming" ? "incoming" : ""
        onAnswerClicked: root.answer()
        onHangupClicked: root.reject()
    }

    states: [
        State { name: "incoming"; PropertyChanges { target: root; visible: true } },
        State { name: "disconnected"; PropertyChanges { target: root; visible: false } }
    ]
}
