import QtQuick 2.15
import QtQml 2.15
import Qt.labs.components 1.0
import Qt.labs.Mx 1.0

// Creates a tooltip only while there is a text to show.
Loader {
    id: loader

    property string text: ""
    property bool shown: false

    anchors.top: parent ? parent.bottom : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

    source: text !== "" ? Qt.resolvedUrl("Tooltip.qml") : ""

    Binding { target: loader.item; property: "text"; value: loader.text; when: loader.item !== null; restoreMode: Binding.RestoreNone }
    Binding { target: loader.item; property: "shown"; value: loader.shown; when: loader.item !== null; restoreMode: Binding.RestoreNone }
    onLoaded: {
        item.width = Qt.binding(function () { return loader.width })
        item.height = Qt.binding(function () { return loader.height })
    }
}
