import QtQuick 2.15
import com.meego 1.0
import "."

// A dialog with a title bar, content and buttons that grows out of a
// dimmed window.
Popup {
    id: root
    objectName: "baseDialog"

    property alias title: titleBar.data
    property alias content: contentField.data
    property alias buttons: buttonRow.data

    property QtObject platformStyle: DialogStyle {}
    property alias style: root.platformStyle

    signal accepted()
    signal rejected()

    function accept() {
        close()
        accepted()
    }

    function reject() {
        close()
        rejected()
    }

    // The open dialog has the keyboard, even while it is still growing in:
    // Return accepts, Escape rejects and no key reaches what lies behind.
    // Whoever had the keyboard before gets it back when it closes.
    KeyboardHold {
        id: keyboard
        active: root.status === DialogStatus.Opening || root.status === DialogStatus.Open
        canStandAside: true
        // Out of sight already: it goes as Cancel would have it.
        onLeftUnanswered: {
            if (root.status === DialogStatus.Opening) {
                openAnimation.complete()
                root.status = DialogStatus.Open
            }
            root.reject()
        }
    }
    // A box of the shell's own (quit, log-out): after a call it comes back
    // over whatever page is in front.
    property alias ofShell: keyboard.ofShell
    // Aside for a call: the dimming and the dialog on it out of sight.
    Binding { target: root.__fader; property: "visible"; value: !keyboard.aside }
    Keys.onPressed: {
        if (status === DialogStatus.Opening) {
            openAnimation.complete()
            status = DialogStatus.Open
        }
        event.accepted = true
        if (status !== DialogStatus.Open)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            accept()
        else if (event.key === Qt.Key_Escape)
            reject()
    }

    onPrivateClicked: reject()

    z: 100
    width: parent ? parent.width - 50 : 0
    height: titleBar.height + contentField.height + buttonRow.height
    anchors.centerIn: parent
    opacity: 0
    // A closed dialog stays in the scene at opacity 0; it must not take the
    // clicks meant for the page beneath it.
    visible: opacity > 0

    __dim: platformStyle.dim
    __fadeInDuration: platformStyle.fadeInDuration
    __fadeOutDuration: platformStyle.fadeOutDuration
    __fadeInDelay: platformStyle.fadeInDelay
    __fadeOutDelay: platformStyle.fadeOutDelay

    onStatusChanged: {
        if (status === DialogStatus.Opening) {
            keyboard.aside = false
            closeAnimation.stop()
            root.opacity = 1
            openAnimation.start()
        } else if (status === DialogStatus.Closing) {
            openAnimation.stop()
            closeAnimation.start()
        }
    }

    // Clicks on the dialog itself are not clicks on the dimmed area.
    MouseArea {
        anchors.fill: parent
    }

    Item {
        id: body
        width: root.width
        height: contentField.height
        // Centre the whole dialog, not only its content.
        y: titleBar.height

        Item {
            id: titleBar
            width: root.width
            height: childrenRect.height
            anchors.bottom: contentField.top
            opacity: 0
            transform: Translate { id: titleShift }
        }

        Item {
            id: contentField
            width: root.width
            height: childrenRect.height
            opacity: 0
            transformOrigin: Item.Center
        }

        Item {
            id: buttonRow
            width: root.width
            height: childrenRect.height
            anchors.top: contentField.bottom
            opacity: 0
            transform: Translate { id: buttonShift }
        }
    }

    ParallelAnimation {
        id: openAnimation
        SequentialAnimation {
            PauseAnimation { duration: 250 }
            ParallelAnimation {
                NumberAnimation { target: contentField; property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.OutExpo }
                NumberAnimation { target: contentField; property: "scale"; from: 0.8; to: 1; duration: 250; easing.type: Easing.OutExpo }
            }
        }
        SequentialAnimation {
            PauseAnimation { duration: 200 }
            ParallelAnimation {
                NumberAnimation { target: titleBar; property: "opacity"; from: 0; to: 1; duration: 450; easing.type: Easing.OutBack }
                NumberAnimation { target: titleShift; property: "y"; from: -40; to: 0; duration: 450; easing.type: Easing.OutBack }
                NumberAnimation { target: buttonRow; property: "opacity"; from: 0; to: 1; duration: 450; easing.type: Easing.OutBack }
                NumberAnimation { target: buttonShift; property: "y"; from: 40; to: 0; duration: 450; easing.type: Easing.OutBack }
            }
        }
        onFinished: root.status = DialogStatus.Open
    }

    SequentialAnimation {
        id: closeAnimation
        ParallelAnimation {
            NumberAnimation { target: contentField; property: "opacity"; to: 0; duration: 100 }
            NumberAnimation { target: contentField; property: "scale"; to: 0.8; duration: 100; easing.type: Easing.InQuint }
            NumberAnimation { target: titleBar; property: "opacity"; to: 0; duration: 125 }
            NumberAnimation { target: titleShift; property: "y"; to: 100; duration: 125; easing.type: Easing.InQuint }
            NumberAnimation { target: buttonRow; property: "opacity"; to: 0; duration: 125 }
            NumberAnimation { target: buttonShift; property: "y"; to: -100; duration: 125; easing.type: Easing.InQuint }
        }
        ScriptAction {
            script: {
                titleShift.y = 0
                buttonShift.y = 0
                root.opacity = 0
                root.status = DialogStatus.Closed
            }
        }
    }
}
