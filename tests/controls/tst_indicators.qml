import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// Info bar, scroll bar and scroll indicator.
Item {
    id: scene
    width: 300
    height: 400

    InfoBar { id: bar; x: 10; y: 10; text: "Request sent" }

    ListView {
        id: longList
        x: 10; y: 100; width: 120; height: 200
        model: 40
        delegate: Rectangle { width: 120; height: 30; color: index % 2 ? "#eee" : "#ddd" }
    }
    ScrollBar { id: scrollBar; x: 140; y: 100; width: 10; height: 200; scrollArea: longList }
    ScrollIndicator { id: longIndicator; target: longList }

    ListView {
        id: shortList
        x: 160; y: 100; width: 120; height: 200
        model: 3
        delegate: Rectangle { width: 120; height: 30; color: "#ddd" }
    }
    ScrollIndicator { id: shortIndicator; target: shortList }

    TestCase {
        name: "Indicators"
        when: windowShown

        function openHeight() {
            var label = null
            for (var i = 0; i < bar.children.length; ++i)
                if (bar.children[i].textFormat !== undefined)
                    label = bar.children[i]
            return label.height + 2 * bar.verticalMargins
        }

        function test_info_bar_opens_once_and_closes_on_click() {
            compare(bar.height, 0)
            bar.show()
            bar.show()
            tryCompare(bar, "height", openHeight())
            wait(300)
            compare(bar.height, openHeight())
            mouseClick(bar)
            tryCompare(bar, "height", 0)
        }

        function test_info_bar_show_during_hide_reopens() {
            bar.show()
            tryCompare(bar, "height", openHeight())
            bar.hide()
            tryVerify(function () { return bar.height < openHeight() })
            bar.show()
            tryCompare(bar, "height", openHeight())
            wait(300)
            compare(bar.height, openHeight())
            bar.hide()
            tryCompare(bar, "height", 0)
        }

        function test_scroll_bar_handle_at_the_top() {
            longList.contentY = 0
            var handle = findChild(scrollBar, "handle")
            compare(handle.y, 2)
            compare(handle.x, 2)
            compare(handle.width, 6)
            fuzzyCompare(handle.height, longList.visibleArea.heightRatio * 200, 0.01)
        }

        function test_indicator_shows_only_for_a_list_that_does_not_fit() {
            shortIndicator.show()
            wait(100)
            compare(shortIndicator.opacity, 0)
            longIndicator.show()
            tryCompare(longIndicator, "opacity", 0.7)
            compare(longIndicator.width, 10)
            compare(longIndicator.height, longList.height)
            compare(longIndicator.x, longList.x + longList.width - 10 - 4)
            longIndicator.hide()
            tryCompare(longIndicator, "opacity", 0)
        }

        function test_indicator_follows_movement() {
            longList.contentY = 0
            mouseDrag(longList, 60, 150, 0, -120)
            tryCompare(longIndicator, "opacity", 0.7)
            // Hides by itself once the list has come to rest.
            tryCompare(longIndicator, "opacity", 0, 10000)
            verify(longList.contentY > 0)
        }
    }
}
