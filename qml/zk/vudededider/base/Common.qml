import QtQuick 2.15

// Font of the program's own lists, buttons and combo boxes.
Item {
    property color fontColor: "#616261"
    property int fontSize: 12
}
