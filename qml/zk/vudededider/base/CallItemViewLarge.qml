import QtQuick 2.15
import QtGraphicalEffects 1.15 as Effects

// Body of the incoming-call card; its state comes from the card.
Item {
    id: root
    property string callMsisdn: ""
    property string callName: ""
    property string avatarPath: "export1_96"
    property string callNameLabelText: ""
    property string callerLabelText: ""
    property alias stateText: stateLabel.text
    property alias answerButton: answerButton
    property alias hangupButton: hangupButton

    signal answerClicked()
    signal hangupClicked()

    onCallNameChanged: refreshLabels()
    onCallMsisdnChanged: refreshLabels()
    Component.onCompleted: refreshLabels()

    function refreshLabels() {
        callNameLabelText = callName;
        callerLabelText = callMsisdn;
    }

    Effects.DropShadow {
        anchors.fill: plate
        source: plate
        radius: 10
        samples: 21
        color: "#60000000"
        horizontalOffset: 3
        verticalOffset: 3
    }

    Rectangle {
        id: plate
        anchors.fill: parent
        anchors.margins: 10
        radius: 15
        color: "white"
        opacity: 0.9
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: 10
        Avatar {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            image: "image://theme/" + root.avatarPath
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.callNameLabelText
            // A name, or a caller's number, may be thousands of characters
            // long; it ends in "…" inside the card.
            width: Math.min(implicitWidth, plate.width - 20)
            elide: Text.ElideRight
            color: "black"
            font.pixelSize: 18
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.callerLabelText
            width: Math.min(implicitWidth, plate.width - 20)
            elide: Text.ElideRight
            color: "black"
            font.pixelSize: 18
        }
        Text {
            id: stateLabel
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Disconnected")
            color: "black"
            font.pixelSize: 18
        }
    }

    OperationButton {
        id: answerButton
        width: 111
        height: 37
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        visible: false
        text: ""
        backgroundImage: "image://theme/icon-m-telephony-call"
        gradientA: "#dfffdf"
        gradientB: "#4f8f4f"
        gradientC: "#4f8f4f"
        onClicked: root.answerClicked()
    }

    OperationButton {
        id: hangupButton
        width: 111
        height: 37
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        visible: false
        text: ""
        backgroundImage: "image://theme/icon-m-telephony-call-end"
        gradientA: "#ffdfdf"
        gradientB: "#8f4f4f"
        gradientC: "#8f4f4f"
        onClicked: root.hangupClicked()
    }

    states: State {
        name: "incoming"
        PropertyChanges { target: stateLabel; text: qsTr("Incoming...") }
        PropertyChanges { target: answerButton; visible: true }
        PropertyChanges { target: hangupButton; visible: true }
    }
}
