import QtQuick 2.15

// Editable user-name box of the log-in form with its drop-down of saved
// accounts; each row can be deleted from the list.
FocusScope {
    id: root
    property alias current: field.text
    property var model
    property alias currentIndex: list.currentIndex
    property int selectedIndex: 0
    property int lastIndex: 0
    property int elementsToShow: 5
    property alias dropDown: fog

    signal accepted()
    signal clicked()
    signal itemDelete(int id, int index)

    width: 140
    height: 28

    Common { id: common }

    BorderImage {
        anchors.fill: parent
        source: "image://theme/combobox"
        border { left: 5; right: 5 }
    }

    TextInput {
        id: field
        objectName: "userNameInput"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: marker.left
        anchors.verticalCenter: parent.verticalCenter
        focus: true
        clip: true
        selectByMouse: true
        font.pixelSize: common.fontSize
        color: common.fontColor
        // Seen only while edited, where it may scroll; a click still
        // reaches it and starts the editing.
        opacity: activeFocus ? 1 : 0
        onActiveFocusChanged: if (!activeFocus) ensureVisible(0)
        onAccepted: root.accepted()
    }

    FocusMark { shown: field.activeFocus }

    // At rest the whole user name, smaller where the box is short, as the
    // drop-down's rows show it: accounts that differ in their first or
    // last digits read apart.
    NumberText {
        objectName: "userNameText"
        anchors.left: field.left
        anchors.verticalCenter: field.verticalCenter
        room: field.width
        opacity: field.activeFocus ? 0 : 1
        text: field.text
        font.pixelSize: common.fontSize
        color: common.fontColor
    }

    Image {
        id: marker
        objectName: "marker"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        source: "image://theme/combobox-marker"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            onClicked: root.open()
        }
    }

    function open() {
        // No saved account yet: an empty list would take the keyboard out
        // of sight, so it stays in the user name.
        if (list.count === 0) {
            field.forceActiveFocus();
            return;
        }
        list.currentIndex = lastIndex;
        fog.show();
        list.forceActiveFocus();
    }

    function close() {
        fog.hide();
    }

    function pick(index) {
        if (!model || index < 0 || index >= model.count)
            return;
        current = model.get(index).content;
        selectedIndex = index;
        lastIndex = index;
        fog.hide();
    }

    ListModalFog {
        id: fog
        fogMaskVisible: false
        modalSurfaceX: ((typeof window !== "undefined" && window ? window.width : root.width) - root.width) / 2
        modalSurfaceY: root.y + 105
        modalSurface: BorderImage {
            width: root.width
            height: Math.min(root.height * list.count + 10, root.height * root.elementsToShow + 10)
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
                        root.clicked();
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Escape) {
                        root.close();
                        event.accepted = true;
                    }
                }

                delegate: Item {
                    id: row
                    width: ListView.view.width
                    height: root.height
                    readonly property bool isCurrent: ListView.isCurrentItem

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: list.currentIndex = index
                        onClicked: {
                            list.currentIndex = index;
                            root.clicked();
                            root.pick(index);
                        }
                    }

                    Image {
                        id: avatar
                        objectName: "accountAvatar"
                        width: row.height
                        height: row.height
                        anchors.verticalCenter: parent.verticalCenter
                        source: model.icon
                        scale: row.isCurrent ? 1.0 : 0.8
                        Behavior on scale { NumberAnimation { duration: 100 } }
                    }

                    // The user name is the phone number: whole, smaller
                    // where the row is short, so that accounts that differ
                    // in their last digits read apart.
                    NumberText {
                        objectName: "accountText"
                        anchors.left: avatar.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        room: remove.x - x
                        text: model.content
                        font.pixelSize: common.fontSize
                        color: common.fontColor
                    }

                    Image {
                        id: remove
                        objectName: "removeAccount"
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        source: "image://theme/clear"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.itemDelete(model.accountid, index)
                        }
                    }
                }
            }
        }
    }
}
