import QtQuick 2.15

// A phone number shown whole: where its room is narrower than the number,
// it is drawn smaller rather than cut.
Text {
    // The most the number may take; at most its own width is used.
    property real room: implicitWidth

    width: Math.max(0, Math.min(implicitWidth, room))
    // A Text of width 0 is drawn whole, over whatever lies beside it; an
    // empty one draws nothing and keeps its line.
    visible: width > 0 || text === ""
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 6
    // Smaller digits stay on the line of the full-size text around them.
    verticalAlignment: Text.AlignVCenter
    // Only past the smallest size: the end goes rather than spill over.
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
