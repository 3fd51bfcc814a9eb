import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider/base"
import "../qmlrunner/geometry.js" as Geo

// Lines of a name and a number, and numbers alone, made as the pages make
// them: the line first, then its number, then its name. Whatever room the
// line has, nothing of either text is painted past it, where it would lie
// under the number or the row's buttons: a text with no room at all is not
// drawn (a Text never given a width other than 0 draws its whole text).
Item {
    id: scene
    width: 300
    height: 120

    property real room: 0
    property string number: ""
    property string personName: ""

    Rectangle { anchors.fill: parent; color: "white" }

    Component {
        id: lineComponent
        NameNumberText { x: 40; y: 40; width: scene.room; pixelSize: 15; name: scene.personName; number: scene.number }
    }
    Component {
        id: numberComponent
        NumberText { x: 40; y: 40; room: scene.room; font.pixelSize: 15; text: scene.number }
    }

    TestCase {
        name: "NameNumber"
        when: windowShown

        // Line widths from none to the dial pad's caller line, with numbers
        // of 11, 17 and 22 digits: the name gets no room beside the longer
        // ones, the number none at all in a line of width 0.
        function test_nothing_painted_past_the_line_data() {
            var out = [];
            var numbers = ["13912345678", "00861391234567890", "8613912345678901234567"];
            [0, 5, 60, 140, 201].forEach(function (room) {
                numbers.forEach(function (number) {
                    out.push({ tag: "line " + room + ", " + number.length + " digits", make: lineComponent,
                               room: room, number: number });
                });
            });
            [0, -5].forEach(function (room) {
                out.push({ tag: "number alone, room " + room, make: numberComponent, room: room,
                           number: "8613912345678901234567" });
            });
            return out;
        }

        // The texts shown under `item` (itself included) whose letters
        // reach past the item's box, by where Qt lays them out.
        function laidOutPast(item) {
            var out = [];
            var box = { x: 0, y: 0, width: Math.max(0, item.width), height: item.height };
            function visit(it) {
                if (!it.visible || it.opacity <= 0)
                    return;
                if ("font" in it && "contentWidth" in it && typeof it.text === "string" && it.text !== "") {
                    var r = Geo.paintedRect(it, item);
                    if (r.width > 0.5 && (r.x < box.x - 0.5 || r.x + r.width > box.x + box.width + 0.5))
                        out.push("'" + it.text + "' laid out at " + Geo.describe(r) + " in " + Geo.describe(box));
                }
                for (var i = 0; i < it.children.length; ++i)
                    visit(it.children[i]);
            }
            visit(item);
            return out;
        }

        // The columns of the scene, right of the item's box, where a letter
        // is painted.
        function paintedPast(item) {
            var img = grabImage(scene);
            var from = Math.ceil(item.x + Math.max(0, item.width)) + 1;
            var cols = 0;
            for (var x = from; x < scene.width; ++x) {
                for (var y = item.y - 5; y < item.y + 25; ++y) {
                    if (img.pixel(x, y).r < 0.5) {
                        ++cols;
                        break;
                    }
                }
            }
            return cols;
        }

        function test_nothing_painted_past_the_line(data) {
            scene.room = data.room;
            scene.number = "";
            scene.personName = "";
            var item = data.make.createObject(scene);
            verify(item !== null);
            waitForRendering(scene);
            scene.number = data.number;
            waitForRendering(scene);
            scene.personName = "Bartholomew Maximilian Featherstonehaugh-Smythe";
            waitForRendering(scene);
            var problems = laidOutPast(item);
            var cols = paintedPast(item);
            if (cols > 0)
                problems.push(cols + " columns painted right of the line's " + Math.round(Math.max(0, item.width))
                              + " px");
            item.destroy();
            compare(problems, [], data.tag);
        }

        // Names given less room than their ellipsis, as much, and more,
        // beside numbers of 11 and 22 digits: a long name, and names of one
        // letter, which Qt cannot elide and paints whole however narrow.
        function test_name_paints_only_in_its_room_data() {
            var out = [];
            [["long name", "Bartholomew Maximilian Featherstonehaugh-Smythe"], ["W", "W"],
             ["one character", "\u738b"]].forEach(function (name) {
                [["1 px", 0, 1], ["half its ellipsis", 0.5, 0], ["1 px less than its ellipsis", 1, -1],
                 ["its ellipsis", 1, 0], ["twice its ellipsis", 2, 0]].forEach(function (room) {
                    ["13912345678", "8613912345678901234567"].forEach(function (number) {
                        out.push({ tag: name[0] + " in " + room[0] + ", " + number.length + " digits", name: name[1],
                                   ellipses: room[1], plus: room[2], number: number });
                    });
                });
            });
            return out;
        }

        // The columns of the scene that differ between two grabs.
        function changedColumns(a, b) {
            var cols = [];
            for (var x = 0; x < scene.width; ++x) {
                for (var y = 0; y < scene.height; ++y) {
                    if (!Qt.colorEqual(a.pixel(x, y), b.pixel(x, y))) {
                        cols.push(x);
                        break;
                    }
                }
            }
            return cols;
        }

        // The line's name paints only inside the room it is given, never
        // over the number beside it: what shows with the name and what
        // shows without it (the name made transparent, the line laid out
        // the same) differ only in the name's room. The room is given
        // before the name, as a list row gets its width first.
        function test_name_paints_only_in_its_room(data) {
            scene.room = 0;
            scene.number = data.number;
            scene.personName = "";
            var line = lineComponent.createObject(scene);
            verify(line !== null);
            var number = Geo.find(line, "numberText");
            var name = Geo.find(line, "nameText");
            scene.room = number.implicitWidth + data.ellipses * ellipsis.advanceWidth + data.plus;
            waitForRendering(scene);
            scene.personName = data.name;
            waitForRendering(scene);
            compare(number.width, number.implicitWidth, "the number at its full size");
            var withName = grabImage(scene);
            name.opacity = 0;
            waitForRendering(scene);
            var without = grabImage(scene);
            var from = line.x + number.x - 0.5;
            var past = changedColumns(withName, without).filter(function (x) { return x < line.x || x >= from; });
            var room = Math.round(number.x) + " px before the number at x " + Math.round(from);
            line.destroy();
            compare(past, [], "columns the name paints outside its " + room);
        }

        TextMetrics {
            id: ellipsis
            font.pixelSize: 15
            text: "\u2026"
        }
    }
}
