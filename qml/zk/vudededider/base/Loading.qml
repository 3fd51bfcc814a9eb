import QtQuick 2.15

// The turning wait symbol.
Image {
    id: loading
    source: "image://theme/loading"

    RotationAnimation on rotation {
        from: 0; to: 360
        duration: 900
        loops: Animation.Infinite
        running: loading.visible
    }
}
