import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"

// Hint fields, the contact search box and the tab widget.
Item {
    id: scene
    width: 300
    height: 400

    ContactSelect { id: select; x: 10; y: 10 }
    SmsContactSelect { id: digits; x: 10; y: 50 }

    // Rows as the script library fills them; "id" cannot be a ListElement role.
    ListModel {
        id: results
        Component.onCompleted: {
            append({ name: "Ann", e164: "861001", avatar: "", department: "2", id: "17" })
            append({ name: "Bob", e164: "861002", avatar: "", department: "3", id: "18" })
        }
    }
    SearchBox { id: search; x: 10; y: 90; model: results }

    // A name too long for the rows, as a company's book has them; the
    // widths are those of the program's window.
    ListModel {
        id: longRows
        Component.onCompleted: append({ name: "Maximilian Alexander Fitzgerald-Habsburg", e164: "008613912345678",
                                        avatar: "", department: "", id: "31", ischecked: false })
    }
    SearchBox { id: longSearch; x: 10; y: 130; width: 200; model: longRows }
    ContactPicker { id: longPicker; model: longRows; pickerWidth: 185 }
    // The SMS page's receivers: rows as high as its field, tick boxes.
    ContactPicker { id: tickPicker; model: longRows; pickerWidth: 198; rowHeight: 28; checkable: true }

    TabWidget {
        id: tabs
        x: 20; y: 200; width: 260; height: 150
        Item { id: p0; property string iconsource: "tab"; property string title: "First"; states: State { name: "show" } }
        Item { id: p1; property string iconsource: "tab"; property string title: "Second"; states: State { name: "show" } }
        Item { id: p2; property string iconsource: "tab"; property string title: "Third"; states: State { name: "show" } }
        Item { id: p3; property string iconsource: "tab"; property string title: "Fourth"; states: State { name: "show" } }
    }

    SignalSpy { id: selectInput; target: select; signalName: "inputChanged" }
    SignalSpy { id: selectEnter; target: select; signalName: "enterPressed" }
    SignalSpy { id: searchInput; target: search; signalName: "inputChanged" }
    SignalSpy { id: searchClicked; target: search; signalName: "clicked" }

    TestCase {
        name: "Fields"
        when: windowShown

        function init() {
            select.current = ""
            digits.current = ""
            search.current = ""
            search.list.state = ""
            selectInput.clear(); selectEnter.clear()
            searchInput.clear(); searchClicked.clear()
            // A picker left open would take the clicks of the next case.
            longSearch.list.state = ""
            if (longPicker.visible || tickPicker.visible) {
                longPicker.hide()
                tickPicker.hide()
                tryVerify(function () { return !longPicker.visible && !tickPicker.visible }, 3000, "the pickers closed")
            }
        }

        function test_digits_only_data() {
            return [
                { tag: "digits", insert: "0123", expected: "0123" },
                { tag: "letters", insert: "abc", expected: "" },
                { tag: "plus", insert: "+86", expected: "" },
                { tag: "mixed paste refused whole", insert: "12a", expected: "" },
            ]
        }

        function test_digits_only(data) {
            var input = findChild(digits, "input")
            input.insert(0, data.insert)
            compare(digits.current, data.expected)
        }

        function test_typed_letters_do_not_reach_the_digit_field() {
            mouseClick(digits)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Plus)
            keyClick(Qt.Key_7)
            compare(digits.current, "57")
        }

        function test_hint_and_clear_icon() {
            var hint = findChild(select, "hint")
            var clear = findChild(select, "clear")
            compare(hint.opacity, 1)
            verify(!clear.visible)
            mouseClick(select)
            keyClick(Qt.Key_X)
            compare(hint.opacity, 0)      // at once
            tryCompare(clear, "opacity", 1)
            mouseClick(clear)
            compare(select.current, "")
            compare(selectInput.count, 2)
            compare(selectInput.signalArguments[1][0], "")
            verify(findChild(select, "input").activeFocus)
            tryCompare(hint, "opacity", 1)
        }

        function test_keypad_enter_is_taken_return_passes() {
            mouseClick(select)
            keyClick(Qt.Key_Enter)
            compare(selectEnter.count, 1)
            keyClick(Qt.Key_Return)
            compare(selectEnter.count, 1)
        }

        function test_choosing_a_result_fills_the_field() {
            search.list.state = "shown"
            var view = findChild(search.list.__helper, "resultView")
            verify(view)
            tryCompare(search.list, "opacity", 1)
            compare(search.list.height, Math.min(28 * 2 + 10, 28 * 5) + 10)
            mouseClick(view, 40, 28 + 14)
            compare(searchClicked.count, 1)
            compare(searchClicked.signalArguments[0][0], "3")
            compare(searchClicked.signalArguments[0][1], "18")
            compare(search.current, "Bob(861002)")
            compare(searchInput.signalArguments[searchInput.count - 1][0], "Bob(861002)")
            compare(search.lastIndex, 1)
            compare(search.list.state, "")
            tryCompare(search.list, "opacity", 0)
        }

        // name(number) rows: the name gives way, the number shows whole.
        function test_number_whole_in_result_and_picker_rows_data() {
            return [
                { tag: "search result", open: function () { longSearch.list.state = "shown"; return longSearch.list.__helper },
                  text: "resultText" },
                { tag: "picker", open: function () { longPicker.show(); return longPicker.surface }, text: "pickerRowText" },
                { tag: "picker with tick boxes", open: function () { tickPicker.show(); return tickPicker.surface },
                  text: "pickerRowText" },
            ]
        }

        function test_number_whole_in_result_and_picker_rows(data) {
            var host = data.open()
            var line = null
            tryVerify(function () { line = findChild(host, data.text); return line !== null && line.width > 0 }, 3000)
            var number = findChild(line, "numberText")
            verify(number !== null && number.text === "(008613912345678)" && !number.truncated,
                   "the number whole in " + (number ? number.text : line.text))
            var end = number.mapToItem(line, number.contentWidth, 0)
            verify(end.x <= line.width + 0.5, "the number runs " + (end.x - line.width) + " px past its row")
            verify(findChild(line, "nameText").truncated, "the name gives way")
        }

        function test_tabs_share_the_width_and_switch_pages() {
            var header = findChild(tabs, "tabHeader")
            var tab = null, count = 0
            for (var i = 0; i < header.children.length; ++i)
                if (header.children[i].objectName === "tab") {
                    tab = tab || header.children[i]
                    ++count
                }
            compare(count, 4)
            compare(tab.width, 65)
            compare(p0.state, "show")
            compare(p2.state, "")
            mouseClick(tabs, 65 * 2 + 30, 18)
            compare(tabs.current, 2)
            compare(p2.state, "show")
            compare(p0.state, "")
        }
    }
}
