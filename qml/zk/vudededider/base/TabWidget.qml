import QtQuick 2.15

// Icon tabs over a set of pages.
Item {
    id: tabWidget

    default property alias content: stack.children
    property int current: 0

    function themeIcon(key) {
        return typeof style !== "undefined" && style.icon ? style.icon(key) : "image://theme/%1".arg(key)
    }

    // Each page shows itself in its own state "show". The others take no
    // input: one going out of sight gives up the keyboard, so that keys
    // typed on the next tab do not land in its hidden fields.
    function __setStates() {
        for (var i = 0; i < stack.children.length; ++i) {
            stack.children[i].enabled = i === current
            stack.children[i].state = i === current ? "show" : ""
        }
    }

    // The pages fill the area under the header; their x stays theirs, so
    // a page can slide within it.
    function __sizePages() {
        for (var i = 0; i < stack.children.length; ++i) {
            var page = stack.children[i]
            page.width = Qt.binding(function () { return stack.width })
            page.height = Qt.binding(function () { return stack.height })
        }
    }

    property bool __completed: false

    onCurrentChanged: __setStates()
    Component.onCompleted: {
        __completed = true
        __sizePages()
        __setStates()
    }

    Row {
        id: header
        objectName: "tabHeader"
        width: parent.width
        height: 36

        Repeater {
            model: stack.children.length

            Rectangle {
                id: tab
                objectName: "tab"
                width: tabWidget.width / stack.children.length
                height: 36
                color: "white"

                BorderImage {
                    anchors { fill: parent; leftMargin: 2; topMargin: 5; rightMargin: 1 }
                    visible: tabWidget.current === index
                    source: tabWidget.themeIcon("tab")
                    border { left: 7; right: 7 }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: "#acb2c2"
                }

                Image {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    source: stack.children[index] && stack.children[index].iconsource
                            ? tabWidget.themeIcon(stack.children[index].iconsource) : ""
                }

                MouseArea {
                    id: tabMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: tabWidget.current = index
                }

                TooltipLoader {
                    anchors.fill: parent
                    text: stack.children[index] && stack.children[index].title !== undefined
                          ? stack.children[index].title : ""
                    shown: tabMouse.containsMouse
                }
            }
        }
    }

    Item {
        id: stack
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        // A page added once the widget is up (a page loaded on demand) is
        // sized and shown like the ones declared with it.
        onChildrenChanged: {
            if (tabWidget.__completed) {
                tabWidget.__sizePages()
                tabWidget.__setStates()
            }
        }
    }
}
