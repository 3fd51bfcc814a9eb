import QtQuick 2.15

// The dimming layer behind a pop-up.
Rectangle {
    id: fader

    property real dim: 0.9
    property int fadeInDuration: 250
    property int fadeOutDuration: 250
    property int fadeInDelay: 0
    property int fadeOutDelay: 0
    property int fadeInEasingType: Easing.InQuint
    property int fadeOutEasingType: Easing.OutQuint
    property url background: ""
    property Item visualParent: null
    property Item originalParent: parent
    property real alpha: dim

    signal privateClicked()
    signal clicked()

    anchors.fill: parent
    anchors.margins: -1
    color: background == "" ? Qt.rgba(0, 0, 0, alpha) : "transparent"
    state: "hidden"

    // Where a shown fader goes: the given parent, the application's content
    // item, or the outermost item.
    function coverTarget() {
        if (visualParent)
            return visualParent
        var p = fader.parent
        var outermost = p
        while (p) {
            if (p.objectName === "appWindowContent" || p.objectName === "windowContent")
                return p
            if (p.parent && p.parent.parent)
                outermost = p.parent
            p = p.parent
        }
        return outermost
    }

    Loader {
        anchors.fill: parent
        active: fader.background != "" && fader.alpha > 0
        sourceComponent: Image {
            source: fader.background
            opacity: fader.alpha
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: fader.alpha > 0
        onClicked: fader.privateClicked()
    }

    states: [
        State { name: "visible"; PropertyChanges { target: fader; alpha: dim } },
        State { name: "hidden"; PropertyChanges { target: fader; alpha: 0 } }
    ]

    transitions: [
        Transition {
            from: "hidden"; to: "visible"
            SequentialAnimation {
                ScriptAction {
                    script: {
                        var target = fader.coverTarget()
                        if (target && target !== fader.parent)
                            fader.parent = target
                    }
                }
                PauseAnimation { duration: fader.fadeInDelay }
                NumberAnimation {
                    target: fader; property: "alpha"
                    duration: fader.fadeInDuration
                    easing.type: fader.fadeInEasingType
                }
            }
        },
        Transition {
            from: "visible"; to: "hidden"
            SequentialAnimation {
                PauseAnimation { duration: fader.fadeOutDelay }
                NumberAnimation {
                    target: fader; property: "alpha"
                    duration: fader.fadeOutDuration
                    easing.type: fader.fadeOutEasingType
                }
                ScriptAction {
                    script: {
                        if (fader.originalParent && fader.parent !== fader.originalParent)
                            fader.parent = fader.originalParent
                    }
                }
            }
        }
    ]
}
