import QtQuick 2.15

// Colours of the shell and the one place theme image addresses are made.
Item {
    visible: false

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

    // The empty key is the default window background.
    function icon(key) {
        return "image://theme/" + key
    }
}
