import QtQuick 2.15

// The shell's style object as the pages read it.
QtObject {
    property color background: "#046dad"
    property color foreground: "#5f5f5f"
    property color foregroundLight: "#bfbfbf"
    property color buttonBorder: "#0e77b8"
    property color buttonBackground: "#2e8cc3"
    property color buttonText: "#ffffff"
    property color buttonDetailText: "#ffffff"
    property color windowTitleBackground: "#9f9f9f"
    property color windowToolsNormal: "#bfbfbf"
    property color windowToolsActive: "#dfdfdf"
    function icon(key) {
        return "image://theme/" + key;
    }
}
