import QtQuick 2.15

// name + "(" + number + ")" on one line, as the search results and the
// pickers show a contact: where the line is too short the name gives way,
// the number stays whole.
Item {
    id: line

    property string name
    property string number
    property color color: "black"
    property int pixelSize: 12

    readonly property string text: name + "(" + number + ")"
    // The name ends in an ellipsis.
    readonly property alias truncated: nameText.truncated
    readonly property real contentWidth: nameText.contentWidth + numberText.contentWidth

    implicitHeight: numberText.implicitHeight

    Text {
        id: nameText
        objectName: "nameText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, line.width - numberText.implicitWidth))
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: line.color
        font.pixelSize: line.pixelSize
        text: line.name
    }

    Text {
        id: numberText
        objectName: "numberText"
        anchors.left: nameText.right
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        color: line.color
        font.pixelSize: line.pixelSize
        text: "(" + line.number + ")"
    }
}
