import QtQuick 2.15
import QtTest 1.2
import com.meego 1.0
import "qrc:/qml/zk/vudededider/base"

// The pop-up dialog with its fader, and the exclusive button row.
Item {
    id: scene
    width: 300
    height: 500

    Item {
        id: page
        anchors.fill: parent

        // What the page offers under the (closed) dialog.
        MouseArea {
            id: pageArea
            anchors.fill: parent
        }

        Dialog {
            id: dialog
            title: Text { text: "Quit?"; height: 40 }
            content: Item { width: 200; height: 80 }
            buttons: Item { width: 200; height: 60 }
        }
    }

    ButtonRow {
        id: row
        y: 10
        width: 250
        DialogButton { id: first; text: "One" }
        DialogButton { id: second; text: "Two" }
        DialogButton { id: third; text: "Three"; visible: false }
    }

    SignalSpy { id: pageClicked; target: pageArea; signalName: "clicked" }
    SignalSpy { id: rejected; target: dialog; signalName: "rejected" }
    SignalSpy { id: accepted; target: dialog; signalName: "accepted" }
    SignalSpy { id: firstClicked; target: first; signalName: "clicked" }
    SignalSpy { id: secondClicked; target: second; signalName: "clicked" }

    TestCase {
        name: "Dialog"
        when: windowShown

        function init() {
            rejected.clear(); accepted.clear()
            firstClicked.clear(); secondClicked.clear()
        }

        function cleanup() {
            if (dialog.status === DialogStatus.Opening)
                tryCompare(dialog, "status", DialogStatus.Open)
            if (dialog.status === DialogStatus.Open)
                dialog.close()
            tryCompare(dialog, "status", DialogStatus.Closed)
            third.visible = false
        }

        function openDialog() {
            dialog.open()
            compare(dialog.status, DialogStatus.Opening)
            tryCompare(dialog, "status", DialogStatus.Open)
        }

        function test_closed_dialog_leaves_clicks_to_the_page() {
            pageClicked.clear()
            compare(dialog.status, DialogStatus.Closed)
            // The fader starts out fading to nothing.
            tryCompare(dialog.__fader, "alpha", 0)
            // The very middle of the page, where the dialog shows when open.
            mouseClick(page, page.width / 2, page.height / 2)
            compare(pageClicked.count, 1)
            openDialog()
            dialog.close()
            tryCompare(dialog, "status", DialogStatus.Closed)
            tryCompare(dialog.__fader, "alpha", 0)
            mouseClick(page, page.width / 2, page.height / 2)
            compare(pageClicked.count, 2)
        }

        function test_open_close_runs_the_status_machine() {
            compare(dialog.status, DialogStatus.Closed)
            dialog.close()
            compare(dialog.status, DialogStatus.Closed)
            openDialog()
            tryCompare(dialog.__fader, "alpha", 0.9)
            dialog.open()
            compare(dialog.status, DialogStatus.Open)
            dialog.accept()
            compare(accepted.count, 1)
            compare(dialog.status, DialogStatus.Closing)
            tryCompare(dialog, "status", DialogStatus.Closed)
            tryCompare(dialog.__fader, "alpha", 0)
            // The fader went home when it was hidden.
            compare(dialog.__fader.parent, page)
        }

        function test_dialog_is_centred_and_sized_from_its_parts() {
            openDialog()
            // The fader carries the dialog and overhangs the window by a pixel.
            compare(dialog.parent, dialog.__fader)
            compare(dialog.width, scene.width + 2 - 50)
            compare(dialog.height, 40 + 80 + 60)
            var p = dialog.mapToItem(scene, 0, 0)
            fuzzyCompare(p.x + dialog.width / 2, scene.width / 2, 1)
            fuzzyCompare(p.y, (500 - 180) / 2, 1)
        }

        function test_click_beside_an_open_dialog_rejects() {
            openDialog()
            mouseClick(scene, 5, 5)
            compare(rejected.count, 1)
            tryCompare(dialog, "status", DialogStatus.Closed)
        }

        function test_click_on_the_dialog_does_not_reject() {
            openDialog()
            mouseClick(dialog)
            compare(rejected.count, 0)
            compare(dialog.status, DialogStatus.Open)
        }

        function test_clicks_during_the_animations_are_swallowed() {
            dialog.open()
            compare(dialog.status, DialogStatus.Opening)
            mouseClick(scene, 5, 5)
            compare(rejected.count, 0)
            tryCompare(dialog, "status", DialogStatus.Open)
            dialog.close()
            compare(dialog.status, DialogStatus.Closing)
            mouseClick(scene, 5, 5)
            compare(rejected.count, 0)
        }

        function test_row_is_exclusive() {
            verify(first.checkable && second.checkable)
            verify(first.checked)
            compare(row.checkedButton, first)
            compare(first.platformStyle.position, "horizontal-left")
            compare(second.platformStyle.position, "horizontal-right")
            compare(String(first.platformStyle.checkedBackground),
                    "image://theme/meegotouch-button-background-selected-horizontal-left")
            compare(String(second.platformStyle.background),
                    "image://theme/meegotouch-button-background-horizontal-right")
            mouseClick(second)
            verify(second.checked)
            verify(!first.checked)
            compare(row.checkedButton, second)
            compare(secondClicked.count, 1)
            // Clicking the checked one again keeps it checked.
            mouseClick(second)
            verify(second.checked)
            compare(secondClicked.count, 2)
            row.checkedButton = first
            verify(first.checked && !second.checked)
        }

        function test_row_sizes_buttons_data() {
            return [
                { tag: "two in 250", three: false, widths: [122, 122] },
                { tag: "three in 250", three: true, widths: [84, 83, 83] },
            ]
        }

        function test_row_sizes_buttons(data) {
            third.visible = data.three
            var buttons = data.three ? [first, second, third] : [first, second]
            for (var i = 0; i < buttons.length; ++i)
                compare(buttons[i].width, data.widths[i])
            if (data.three)
                compare(second.platformStyle.position, "horizontal-center")
        }
    }
}
