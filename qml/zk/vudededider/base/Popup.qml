import QtQuick 2.15
import com.meego 1.0
import "."

// Status machine and dimming fader of the dialog family.
Item {
    id: popup

    property int status: DialogStatus.Closed
    property alias visualParent: fader.visualParent

    property real __dim: 0.9
    property int __fadeInDuration
    property int __fadeOutDuration
    property int __fadeInDelay: 0
    property int __fadeOutDelay: 0
    property int __fadeInEasingType: Easing.Linear
    property int __fadeOutEasingType: Easing.Linear
    property url __faderBackground: ""
    property Item __fader: fader

    signal privateClicked()
    signal clicked()

    onClicked: privateClicked()

    function open() {
        if (status !== DialogStatus.Closed)
            return
        fader.state = "visible"
        status = DialogStatus.Opening
    }

    function close() {
        if (status !== DialogStatus.Open)
            return
        fader.state = "hidden"
        status = DialogStatus.Closing
    }

    Fader {
        id: fader
        dim: popup.__dim
        fadeInDuration: popup.__fadeInDuration
        fadeOutDuration: popup.__fadeOutDuration
        fadeInDelay: popup.__fadeInDelay
        fadeOutDelay: popup.__fadeOutDelay
        fadeInEasingType: popup.__fadeInEasingType
        fadeOutEasingType: popup.__fadeOutEasingType
        background: popup.__faderBackground
        onPrivateClicked: popup.privateClicked()

        // Above everything in the fader: nothing gets through while the
        // pop-up is on its way in or out.
        MouseArea {
            anchors.fill: parent
            z: 10000
            enabled: popup.status === DialogStatus.Opening || popup.status === DialogStatus.Closing
        }
    }

    // The fader takes the pop-up's place and carries the pop-up.
    property Item __originalParent: null
    Component.onCompleted: {
        __originalParent = popup.parent
        fader.parent = popup.parent
        fader.originalParent = popup.parent
        popup.parent = fader
    }
    Component.onDestruction: {
        if (__originalParent)
            popup.parent = __originalParent
    }
}
