import QtQuick 2.15

// Stands for an info bar or a status text: a text and a show() count.
Item {
    property string text: "untouched"
    property string tooltipText: "untouched"
    property int shown: 0
    function show() { shown++ }
}
