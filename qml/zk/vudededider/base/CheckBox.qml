import QtQuick 2.15

// The 16-px tick box.
Item {
    id: box

    property bool isChecked: false

    signal clicked(bool checked)

    width: 16
    height: 16

    Image {
        anchors.fill: parent
        source: box.isChecked ? "image://theme/checkbox-background-active"
                              : "image://theme/checkbox-background"
    }

    // The tick follows the press at once; a press taken over by a scrolling
    // parent gives it back.
    MouseArea {
        anchors.fill: parent
        onPressed: box.isChecked = !box.isChecked
        onCanceled: box.isChecked = !box.isChecked
        onReleased: box.clicked(box.isChecked)
    }
}
