import QtQuick 2.15

// Base of the style objects.
QtObject {
    property bool inverted: false
    property string __invertedString: inverted ? "-inverted" : ""
    // Keys of the derived styles are composed, so the prefix stands alone.
    readonly property string __theme: "image://theme/"

    default property list<QtObject> __nested
}
