import QtQuick 2.15

// The contact search field with its result list below it.
FocusScope {
    id: box

    property alias current: field.current
    property var model
    property alias list: resultList
    property int elementsToShow: 5
    property int lastIndex: -1

    signal inputChanged(string text)
    signal clicked(string department, string contactid)
    // The result list was scrolled to its last row: room for more results.
    signal endReached()

    width: 250
    height: 28

    Common { id: common }

    function themeIcon(key) {
        return typeof style !== "undefined" && style.icon ? style.icon(key) : "image://theme/%1".arg(key)
    }

    function __choose(index, clickFirst) {
        var row = listView.model.get ? listView.model.get(index) : null
        if (!row)
            return
        // Read before the field changes: the new text searches again, which
        // empties the model the row came from.
        var department = row.department
        var id = row.id
        if (clickFirst)
            box.clicked(department, id)
        field.current = row.name + "(" + row.e164 + ")"
        box.lastIndex = index
        close()
        if (!clickFirst)
            box.clicked(department, id)
    }

    // The keyboard in the list comes back to the field before the list goes
    // deaf, so that it never falls to the window in between.
    function close() {
        if (listView.activeFocus)
            field.forceActiveFocus()
        resultList.state = ""
    }

    ContactSelect {
        id: field
        anchors.fill: parent
        focus: true
        __hint: qsTr("Type something...")
        onInputChanged: box.inputChanged(text)
        Keys.onEscapePressed: box.close()
        Keys.onDownPressed: {
            if (resultList.state === "shown")
                listView.forceActiveFocus()
        }
    }

    DropDown {
        id: resultList
        objectName: "resultList"
        anchors.top: field.bottom
        width: box.width
        height: Math.min(28 * listView.count + 10, 28 * box.elementsToShow) + 10

        Item {
            width: resultList.width
            height: resultList.height

            BorderImage {
                anchors.fill: parent
                source: box.themeIcon("menu")
                border { left: 6; top: 6; right: 6; bottom: 6 }
            }

            ListView {
                id: listView
                objectName: "resultView"
                y: 10
                width: parent.width
                height: parent.height - 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationWraps: true
                model: box.model
                highlightFollowsCurrentItem: true
                highlight: Rectangle {
                    x: 5
                    width: listView.width - 10
                    color: "#C2E2F7"
                }

                delegate: Item {
                    width: listView.width
                    height: 28
                    Row {
                        anchors.fill: parent
                        spacing: 4
                        Image {
                            width: 28
                            height: 28
                            source: avatar ? box.themeIcon(avatar) : ""
                        }
                        NameNumberText {
                            objectName: "resultText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - 28 - 4 - 5)
                            name: model.name ? model.name : ""
                            number: model.e164 ? model.e164 : ""
                            color: common.fontColor
                            pixelSize: common.fontSize
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: listView.currentIndex = index
                        onClicked: box.__choose(index, true)
                    }
                }

                onAtYEndChanged: if (atYEnd && count > 0 && resultList.state === "shown") box.endReached()

                Keys.onReturnPressed: box.__choose(currentIndex, false)
                Keys.onEnterPressed: box.__choose(currentIndex, false)
                Keys.onEscapePressed: box.close()
            }
        }
    }
}
