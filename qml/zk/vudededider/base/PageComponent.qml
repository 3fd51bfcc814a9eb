import QtQuick 2.15

// A page component of the shell: makes one page of `pageType` (a page file
// next to main.qml) with its objectName, a message dialog and a call dialog
// inside, reachable as `messageDialog` and `callContextDialog`, and the page
// itself as `selfAlias` when that is set. The page stack calls
// createObject(parent) as on any component; a page that cannot be made
// gives null.
QtObject {
    id: pageComponent

    property string pageType: ""
    property string pageName: ""
    property string selfAlias: ""

    function source() {
        return "import QtQuick 2.15\nimport \"base\"\n"
            + pageType + " {\n"
            + "    id: page\n"
            + "    objectName: \"" + pageName + "\"\n"
            + (selfAlias !== "" ? "    property Item " + selfAlias + ": page\n" : "")
            + "    property alias messageDialog: messageDialog\n"
            + "    property alias callContextDialog: callContextDialog\n"
            + "    MessageDialog { id: messageDialog; anchors.fill: parent; z: 100 }\n"
            + "    CallContextDialog { id: callContextDialog; anchors.fill: parent; z: 100 }\n"
            + "}\n"
    }

    function createObject(parent, properties) {
        var page
        try {
            // A made-up file beside the pages, so their folder is the
            // document's own and "base" resolves as in main.qml.
            page = Qt.createQmlObject(source(), parent, Qt.resolvedUrl("../" + pageType + "Page.qml"))
        } catch (e) {
            var messages = e.qmlErrors ? e.qmlErrors.map(function (x) { return x.message }).join("; ") : e
            console.log("PageComponent:", pageType, "cannot be made:", messages)
            return null
        }
        for (var p in properties || {})
            page[p] = properties[p]
        return page
    }
}
