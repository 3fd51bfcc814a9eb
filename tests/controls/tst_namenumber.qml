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
    }
}
