import QtQuick 2.15

// name + "(" + number + ")" on one line, as the search results and the
// pickers show a contact: the number stays whole (smaller where even it
// alone is wider than the line), the name takes the room left and ends in
// an ellipsis, or is left out where not even that fits.
Item {
    id: line

    property string name
    property string number
    property color color: "black"
    property int pixelSize: 12
    // Without a name, the number alone, not in parentheses.
    property bool bareNumber: false

    readonly property string text: name + numberText.text
    // The name does not show whole.
    readonly property bool truncated: nameText.truncated || (name !== "" && !nameText.visible)
    readonly property real contentWidth: (nameText.visible ? nameText.contentWidth : 0) + numberText.contentWidth

    implicitWidth: nameText.implicitWidth + numberText.implicitWidth
    implicitHeight: nameText.implicitHeight

    TextMetrics {
        id: ellipsis
        font: nameText.font
        text: "\u2026"
    }

    Text {
        id: nameText
        objectName: "nameText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, line.width - numberText.width))
        // A Text narrower than its ellipsis draws past its width, and one
        // of width 0 draws the whole name, under the number.
        visible: line.name !== "" && (width >= implicitWidth || width >= ellipsis.advanceWidth)
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: line.color
        font.pixelSize: line.pixelSize
        text: line.name
    }

    NumberText {
        id: numberText
        objectName: "numberText"
        x: nameText.visible ? nameText.width : 0
        height: nameText.implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        room: line.width
        color: line.color
        font.pixelSize: line.pixelSize
        text: line.bareNumber && line.name === "" ? line.number : "(" + line.number + ")"
    }
}
