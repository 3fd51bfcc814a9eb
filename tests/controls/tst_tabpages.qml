import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// Pages of the icon tabs declared without a size of their own, as the
// pages' tabs are: each fills the area under the header, so that what a
// page centres is centred in the widget, and follows a resize.
Item {
    width: 320
    height: 240

    TabWidget {
        id: tabs
        width: 260; height: 200
        Item {
            id: form
            property string iconsource: "tab"
            property string title: "Form"
            Column {
                id: centred
                anchors.horizontalCenter: parent.horizontalCenter
                Rectangle { width: 200; height: 20 }
            }
            states: State { name: "show" }
        }
        Item {
            id: list
            property string iconsource: "tab"
            property string title: "List"
            ListView { id: view; width: parent.width; height: parent.height; model: 3
                       delegate: Text { text: index } }
            states: State { name: "show" }
        }
    }

    Component { id: lateTab; Item { property string iconsource: "tab"; property string title: "Late" } }

    TestCase {
        name: "TabPages"
        when: windowShown

        function test_pages_fill_the_area_under_the_header() {
            var header = findChild(tabs, "tabHeader")
            for (var page of [form, list]) {
                compare(page.width, 260)
                compare(page.height, 200 - header.height)
                compare(page.mapToItem(tabs, 0, 0).y, header.height)
            }
            compare(centred.mapToItem(tabs, 0, 0).x, 30)
            compare(view.width, 260)
            tabs.width = 300
            compare(form.width, 300)
            compare(centred.mapToItem(tabs, 0, 0).x, 50)
            tabs.width = 260
        }

        function test_page_added_later_fills_too() {
            var late = lateTab.createObject(form.parent)
            compare(late.width, tabs.width)
            late.destroy()
        }
    }
}
