import Qt.labs.Mx 1.0 as Mx

// The shadow the pages give their panels, cards and icons: blurred by 10,
// "#60000000", 3 px right and down unless the page says otherwise.
// Declared just before the item it shadows: anchors.fill: item; source: item.
Mx.DropShadow {
    blurRadius: 10
    color: "#60000000"
    offset: Qt.point(3, 3)
}
