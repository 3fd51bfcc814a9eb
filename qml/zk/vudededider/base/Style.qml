import QtQuick 2.15

// Base of the style objects.
QtObject {
    property bool inverted: false
    property string __invertedString: inverted ? "-inverted" : ""
    // The address of a theme image whose key the derived styles compose.
    function __themed(key) {
        return "image://theme/%1".arg(key)
    }

    default property list<QtObject> __nested
}
