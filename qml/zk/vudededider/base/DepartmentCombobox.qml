import QtQuick 2.15

// Editable combo box over rows with `content`: contact groups, own numbers,
// signatures.
FocusScope {
    id: combo
    width: 200
    height: 30

    property alias current: field.text
    property variant model
    property alias currentIndex: list.currentIndex
    property int lastIndex: 0
    property int selectedIndex: -1
    property string tooltipText
    property int elementsToShow: 5
    property alias dropDown: dropDown
    property alias textField: field
    // Where Tab goes from the text field.
    property Item tabTarget: null

    signal accepted()
    signal clicked()

    function toggle() {
        if (dropDown.state === "shown") {
            close();
        } else if (list.count === 0) {
            // Nothing to choose from: an empty list would take the keyboard
            // out of sight, so it stays in the text.
            field.forceActiveFocus();
        } else {
            list.currentIndex = lastIndex;
            dropDown.state = "shown";
            list.forceActiveFocus();
        }
    }

    function pick(i) {
        if (!model || i < 0 || i >= list.count)
            return;
        current = model.get(i).content;
        lastIndex = i;
        close();
    }

    // The keyboard comes back to the text before the list goes deaf, so that
    // it never falls to the window in between.
    function close() {
        field.forceActiveFocus();
        dropDown.state = "";
    }

    BorderImage {
        anchors.fill: parent
        source: style.icon("combobox")
        border { left: 5; right: 5; top: 0; bottom: 0 }
    }

    TextInput {
        id: field
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: marker.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 12
        color: "#616261"
        clip: true
        focus: true
        selectByMouse: true
        Keys.onReturnPressed: combo.accepted()
        Keys.onEnterPressed: combo.accepted()
        KeyNavigation.tab: combo.tabTarget
    }

    // Its caret alone blinks away half the time; the box shows the keyboard
    // as the form's other fields do, also when it comes back from the list.
    FocusMark { shown: field.activeFocus }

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
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: 12
                        color: "#616261"
                        textFormat: Text.PlainText
                        text: content
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: list.currentIndex = index
                        onClicked: {
                            combo.clicked();
                            combo.pick(index);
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
