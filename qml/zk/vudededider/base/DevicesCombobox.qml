import QtQuick 2.15

// Read-only choice box of the setup page; a row's key becomes selectedValue.
Item {
    id: root
    property string current: ""
    property string selectedValue: ""
    property var model
    property alias currentIndex: list.currentIndex
    property int lastIndex: 0
    property int elementsToShow: 5
    property string tooltipText: ""
    property alias dropDown: fog
    property bool dropDownOpen: false

    width: 161
    height: 27

    Common { id: common }

    BorderImage {
        anchors.fill: parent
        source: "image://theme/combobox"
        border { left: 5; right: 5 }
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: marker.left
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: root.current
        font.pixelSize: common.fontSize
        color: common.fontColor
    }

    Image {
        id: marker
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        source: "image://theme/combobox-marker"
        MouseArea {
            id: markerMouse
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: root.tooltipText !== ""
            onClicked: root.toggle()
        }
    }

    TooltipLoader {
        anchors.fill: parent
        text: root.tooltipText
        shown: markerMouse.containsMouse && !root.dropDownOpen
    }

    // Shows the row with this key as chosen, without the user picking it.
    function preselect(key) {
        for (var i = 0; model && i < model.count; ++i) {
            if (String(model.get(i).key) === String(key)) {
                pick(i);
                return true;
            }
        }
        return false;
    }

    function toggle() {
        if (dropDownOpen) {
            dropDownOpen = false;
            fog.hide();
            return;
        }
        // No device to choose: an empty list would only take the keyboard.
        if (list.count === 0)
            return;
        list.currentIndex = lastIndex;
        dropDownOpen = true;
        fog.show();
        list.forceActiveFocus();
    }

    function pick(index) {
        if (!model || index < 0 || index >= model.count)
            return;
        var row = model.get(index);
        current = row.content;
        selectedValue = String(row.key);
        lastIndex = index;
        list.currentIndex = index;
        if (dropDownOpen) {
            dropDownOpen = false;
            fog.hide();
        }
    }

    ListModalFog {
        id: fog
        fogMaskVisible: false
        modalSurfaceX: ((typeof window !== "undefined" && window ? window.width : root.width) - root.width) / 2
        modalSurfaceY: root.y + 105
        onClosed: root.dropDownOpen = false
        modalSurface: BorderImage {
            width: root.width
            height: Math.min(27 * list.count + 10, 27 * root.elementsToShow + 10)
            source: "image://theme/menu"
            border { left: 6; right: 6; top: 6; bottom: 6 }

            ListView {
                id: list
                objectName: "choices"
                anchors.fill: parent
                anchors.topMargin: 5
                anchors.bottomMargin: 5
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationWraps: true
                model: root.model
                highlightMoveDuration: 0
                highlight: Rectangle { color: "#cccccc" }

                Keys.onPressed: {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        root.pick(currentIndex);
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Escape) {
                        fog.hide();
                        event.accepted = true;
                    }
                }

                delegate: Item {
                    width: ListView.view.width
                    height: 27
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 5
                        spacing: 5
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: model.content
                            font.pixelSize: common.fontSize
                            color: common.fontColor
                        }
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            source: model.icon ? model.icon : ""
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: list.currentIndex = index
                        onClicked: root.pick(index)
                    }
                }
            }
        }
    }
}
