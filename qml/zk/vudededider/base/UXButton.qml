import QtQuick 2.15

// The dialogs' text button.
Item {
    id: root

    property alias text: label.text
    property alias font: label.font
    property bool hasBackground: true
    property string bgSourceUp: "image://theme/button"
    property string bgSourceDn: "image://theme/button-pressed"
    property string bgSourceActive: "image://theme/button-default"
    property bool elideText: true
    property bool active: false
    property bool pressed: false
    property color textColor: theme.buttonFontColor
    property real maxWidth: 10000
    property real minWidth: 0
    property real maxHeight: 10000
    property real minHeight: 0
    property real textMargins: 10

    signal clicked()

    property Theme theme: Theme {}

    implicitWidth: label.dynamicWidth + 2 * textMargins
    implicitHeight: label.dynamicHeight + 2 * textMargins
    width: implicitWidth
    height: implicitHeight
    opacity: enabled ? 1.0 : 0.5

    BorderImage {
        id: background
        anchors.fill: parent
        visible: root.hasBackground
        border { left: 12; right: 12; top: 12; bottom: 12 }
        source: root.pressed ? root.bgSourceDn : (root.active ? root.bgSourceActive : root.bgSourceUp)
    }

    LayoutTextItem {
        id: label
        anchors.centerIn: parent
        minWidth: Math.max(0, root.minWidth - 2 * root.textMargins)
        maxWidth: Math.max(0, root.maxWidth - 2 * root.textMargins)
        minHeight: Math.max(0, root.minHeight - 2 * root.textMargins)
        maxHeight: Math.max(0, root.maxHeight - 2 * root.textMargins)
        // A size set from outside squeezes the text into it.
        width: Math.max(0, root.width - 2 * root.textMargins)
        height: Math.max(0, root.height - 2 * root.textMargins)
        font.pixelSize: 18
        color: root.textColor
        clip: true
        elide: root.elideText ? Text.ElideRight : Text.ElideNone
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        onPressed: root.pressed = true
        onCanceled: root.pressed = false
        onReleased: {
            root.pressed = false
            root.clicked()
        }
    }
}
