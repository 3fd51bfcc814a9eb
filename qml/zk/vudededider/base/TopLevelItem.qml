import QtQuick 2.15
import Qt.labs.components 1.0
import Qt.labs.Mx 1.0

// Shows its children in the scene's top level, over its own place, so that
// no parent clips them.
Item {
    id: placeholder

    default property alias data: helper.data
    property alias keepInside: helper.keepInside
    // The lifted layer, for those who need to know where it went.
    readonly property Item __helper: helper

    // The lifted layer hangs from the top of the scene, not from here: it
    // takes input only while its place does (a list on its way out, or on a
    // page not in front, takes none).
    TopLevelItemHelper {
        id: helper
        enabled: placeholder.enabled
    }
}
