import QtQuick 2.15
import "javascripts/framework.js" as Support

// A drop-down of contacts or dialled numbers with a digits-only search strip
// under it, opened under the field it serves. The page fills `model` (rows
// `name`, `e164`, `avatar`, and `ischecked` when `checkable`) and decides
// what a choice does. Nothing dims behind it; a click outside closes it.
ListModalFog {
    id: picker
    fogMaskVisible: false

    property var model: null
    property int rowHeight: 30
    property int rowsShown: 6
    property int pickerWidth: 185
    // Rows carry a tick box at the right; a click on it emits toggled().
    property bool checkable: false
    property alias list: pickerList
    property alias search: pickerSearch
    readonly property Item surface: pickerSurface

    // A row clicked, or Enter or Return on the current row.
    signal chosen(int index)
    signal toggled(int index)

    function themeIcon(key) {
        return typeof style !== "undefined" && style.icon ? style.icon(key) : "image://theme/%1".arg(key)
    }

    // Shows the picker with its left edge `dx` right of the field's and its
    // top on the field's bottom, and gives its search field the focus. The
    // place is taken in the layer the picker lies in once shown, so it holds
    // wherever the field sits in the page.
    function openUnder(field, dx) {
        show()
        var target = picker.parent
        if (field && target) {
            var p = field.mapToItem(target, dx, field.height)
            var x = Math.max(0, Math.min(p.x, target.width - pickerSurface.width))
            modalSurfaceX = x - picker.x
            modalSurfaceY = p.y - picker.y
        }
        pickerSearch.forceActiveFocus()
    }

    function clearSearch() {
        pickerSearch.current = ""
    }

    // Nothing found: the keyboard stays in the search, where it shows.
    function enterList() {
        if (pickerList.count === 0)
            return
        pickerList.currentIndex = 0
        pickerList.forceActiveFocus()
    }

    Item {
        id: pickerSurface
        objectName: "pickerSurface"
        width: picker.pickerWidth
        height: pickerFrame.height + 37

        Common { id: rowStyle }

        BorderImage {
            id: pickerFrame
            width: parent.width
            height: Math.min(picker.rowHeight * pickerList.count + 10, picker.rowHeight * picker.rowsShown) + 10
            source: picker.themeIcon("menu")
            border { left: 6; top: 6; right: 6; bottom: 6 }

            ListView {
                id: pickerList
                objectName: "pickerList"
                anchors.fill: parent
                anchors.topMargin: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationWraps: true
                cacheBuffer: count >= 5 ? (count - 4) * 28 : 0
                model: picker.model
                highlight: Rectangle { color: "#C2E2F7"; radius: 5 }
                highlightMoveDuration: 0

                // Contact searches come a page at a time: the end of the list
                // asks for the next page of the search in the field.
                onAtYEndChanged: {
                    if (atYEnd && count > 0 && picker.model && picker.visible)
                        Support.moreSearchContactsEx(picker.model, pickerSearch.current)
                }

                Keys.onPressed: {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        picker.chosen(currentIndex)
                        event.accepted = true
                    }
                }

                delegate: Item {
                    id: row
                    objectName: "pickerRow"
                    width: pickerList.width
                    height: picker.rowHeight

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: pickerList.currentIndex = index
                        onClicked: if (!picker.checkable) picker.chosen(index)
                    }
                    Image {
                        id: rowAvatar
                        x: 5
                        width: row.height
                        height: row.height
                        source: model.avatar ? picker.themeIcon(model.avatar) : ""
                    }
                    NameNumberText {
                        objectName: "pickerRowText"
                        anchors.left: rowAvatar.right
                        anchors.leftMargin: 5
                        anchors.right: picker.checkable ? rowCheck.left : parent.right
                        anchors.rightMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        name: model.name ? model.name : ""
                        number: model.e164 ? model.e164 : ""
                        pixelSize: rowStyle.fontSize
                        color: rowStyle.fontColor
                    }
                    CheckBox {
                        id: rowCheck
                        objectName: "pickerRowCheck"
                        visible: picker.checkable
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.height - 15
                        height: row.height - 15
                        isChecked: picker.checkable && !!model.ischecked
                        onClicked: picker.toggled(index)
                    }
                }
            }
        }

        BorderImage {
            width: parent.width
            height: 42
            y: pickerFrame.height - 5
            source: picker.themeIcon("menu")
            border { left: 6; top: 6; right: 6; bottom: 6 }

            SmsContactSelect {
                id: pickerSearch
                objectName: "pickerSearch"
                width: parent.width - 10
                anchors.centerIn: parent
                onInputChanged: if (picker.model) Support.incrementalSearchContactsEx(picker.model, text)
                onEnterPressed: picker.enterList()
                // Return passes the field by; in the picker it leads into
                // the list as Enter does.
                Keys.onReturnPressed: picker.enterList()
            }
        }
    }
}
