import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// The shell's small items on their own.
TestCase {
    name: "ShellItems"
    when: windowShown
    width: 200
    visible: true
    height: 200

    MeeGoTouchStyle { id: style }

    SubItemButton {
        id: checkable
        width: 20; height: 20
        checkable: true
        property Item selected: Item { id: rowItem }
        parentitem: rowItem
    }
    SubItemButton { id: plain; x: 50; width: 20; height: 20 }
    Logo { id: logo; x: 100; width: 41; height: 41 }

    function test_icon_addresses_data() {
        return [
            { tag: "skins", key: "skins", address: "image://theme/skins" },
            { tag: "default background", key: "", address: "image://theme/" },
        ]
    }

    function test_icon_addresses(data) {
        compare(style.icon(data.key), data.address)
    }

    function test_checkable_button_stays_pressed() {
        mouseClick(checkable)
        compare(checkable.checked, true)
        mouseMove(plain, 5, 5)
        compare(checkable.state, "pressed")
        compare(rowItem.state, "selected")
        mouseClick(checkable)
        compare(checkable.checked, false)
        verify(checkable.state !== "pressed")
    }

    function test_plain_button_highlights_and_clicks() {
        clickSpy.clear()
        mouseMove(plain, 5, 5)
        tryCompare(plain, "state", "highlighted")
        mouseClick(plain)
        compare(clickSpy.count, 1)
        compare(plain.checked, false)
    }

    function test_logo_shows_the_back_at_rest() {
        compare(logo.state, "front")
        logo.flipped = true
        compare(logo.state, "")
    }

    SignalSpy { id: clickSpy; target: plain; signalName: "clicked" }
}
