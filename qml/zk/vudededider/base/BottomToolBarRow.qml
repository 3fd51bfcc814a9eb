import QtQuick 2.15

// The three rows of the bottom tool bar.
Item {
    id: root

    property alias leftContent: leftRow.data
    property alias centerContent: centerRow.data
    property alias rightContent: rightRow.data
    property real contentVerticalMargins: 5
    property real contentHorizontalMargins: 5
    property real spacing: 2

    anchors.fill: parent

    Row {
        id: leftRow
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.spacing
    }

    Row {
        id: centerRow
        anchors.centerIn: parent
        spacing: root.spacing
    }

    Row {
        id: rightRow
        anchors {
            right: parent.right
            top: parent.top
            bottom: parent.bottom
            rightMargin: root.contentHorizontalMargins
            topMargin: root.contentVerticalMargins
            bottomMargin: root.contentVerticalMargins
        }
        spacing: root.spacing
    }
}
