import QtQuick 2.15

// A fog whose surface its user places freely: the host of drop-down lists
// and pickers.
ModalFog {
    id: root

    property real modalSurfaceX: 0
    property real modalSurfaceY: 0
    property Item anchorTarget: null

    surfaceItem.x: modalSurfaceX
    surfaceItem.y: modalSurfaceY
    surfaceItem.z: 100
}
