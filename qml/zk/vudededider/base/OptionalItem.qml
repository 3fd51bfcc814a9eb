import QtQuick 2.15

// Holds one control of this folder made by type name when the holder is
// created, so a shell part still loads while a control it shows is not in
// the program; `item` stays null then. The control fills the holder unless
// `fill` is false; its user sets the rest on `item`. `imports` adds import
// lines, e.g. 'import ".."' for a control beside main.qml.
Item {
    id: holder

    property string typeName: ""
    property string imports: ""
    property bool fill: true
    property var item: null

    Component.onCompleted: item = create(typeName)

    function create(name) {
        if (name === "")
            return null
        var text = "import QtQuick 2.15\nimport \".\"\n" + imports + "\n" + name + " {"
            + (fill ? " anchors.fill: parent " : "") + "}"
        try {
            return Qt.createQmlObject(text, holder, Qt.resolvedUrl("OptionalItem.qml"))
        } catch (e) {
            console.log("OptionalItem:", name, "is not available")
            return null
        }
    }
}
