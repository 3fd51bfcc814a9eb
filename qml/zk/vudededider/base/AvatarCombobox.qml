import QtQuick 2.15

// Combo box of avatar keys (rows with `icon`); shows the picked avatar.
FocusScope {
    id: combo
    width: 200
    height: 30

    property url current
    property variant model
    property alias currentIndex: list.currentIndex
    property int lastIndex: 0
    property int selectedIndex: -1
    property string tooltipText
    property int elementsToShow: 5
    property alias dropDown: dropDown

    signal accepted()
    signal clicked()

    function toggle() {
        if (dropDown.state === "shown") {
            close();
        } else if (list.count === 0) {
            // Nothing to choose from: an empty list would take the keyboard
            // out of sight, so it comes to the box.
            combo.forceActiveFocus();
        } else {
            list.currentIndex = lastIndex;
            // Opens upwards where the window ends too close below the box.
            var root = combo;
            while (root.parent)
                root = root.parent;
            var bottom = combo.mapToItem(root, 0, combo.height).y;
            dropDown.y = bottom + dropDown.height > root.height && bottom - combo.height >= dropDown.height
                    ? -dropDown.height : combo.height;
            dropDown.state = "shown";
            list.forceActiveFocus();
        }
    }

    function pick(i) {
        if (!model || i < 0 || i >= list.count)
            return;
        current = style.icon(model.get(i).icon);
        lastIndex = i;
        close();
    }

    // The keyboard comes back to the box before the list goes deaf, so that
    // it never falls to the window in between.
    function close() {
        combo.forceActiveFocus();
        dropDown.state = "";
    }

    BorderImage {
        anchors.fill: parent
        source: style.icon("combobox")
        border { left: 5; right: 5; top: 0; bottom: 0 }
    }

    // The box holds the keyboard itself once its list has closed, and has
    // no caret to show it.
    FocusMark { shown: combo.activeFocus }

    Image {
        id: shown
        objectName: "avatarShown"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: combo.height - 4
        fillMode: Image.PreserveAspectFit
        source: combo.current
    }

    BorderImage {
        id: marker
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        source: style.icon("combobox-marker")
        border { left: 5; right: 5; top: 5; bottom: 5 }
        MouseArea {
            id: markerArea
            objectName: "marker"
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: combo.tooltipText !== ""
            property bool pressedSinceEnter: false
            onEntered: pressedSinceEnter = false
            onPressed: pressedSinceEnter = true
            onClicked: combo.toggle()
        }
    }

    TooltipLoader {
        anchors.fill: parent
        text: combo.tooltipText
        shown: markerArea.containsMouse && !markerArea.pressedSinceEnter && dropDown.state !== "shown"
    }

    DropDown {
        id: dropDown
        objectName: "dropDown"
        y: combo.height
        width: combo.width
        height: Math.min(combo.height * list.count, combo.height * combo.elementsToShow)

        BorderImage {
            width: dropDown.width
            height: dropDown.height
            source: style.icon("menu")
            border { left: 6; top: 6; right: 6; bottom: 6 }

            ListView {
                id: list
                objectName: "choices"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationWraps: true
                model: combo.model
                highlight: Rectangle { color: "#cccccc"; anchors.margins: 1 }
                highlightMoveDuration: 0
                delegate: Item {
                    width: list.width
                    height: combo.height
                    Image {
                        anchors.left: parent.left
                        anchors.leftMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        width: combo.height
                        height: combo.height
                        source: style.icon(icon)
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: list.currentIndex = index
                        onClicked: {
                            combo.pick(index);
                            combo.clicked();
                        }
                    }
                }
                Keys.onReturnPressed: { combo.pick(currentIndex); combo.clicked(); }
                Keys.onEnterPressed: { combo.pick(currentIndex); combo.clicked(); }
                Keys.onEscapePressed: combo.close()
            }
        }
    }
}
