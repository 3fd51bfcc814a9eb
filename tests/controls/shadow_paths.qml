import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/zk/vudededider"
import "qrc:/qml/zk/vudededider/base"
import "qrc:/qml/zk/vudededider/base/javascripts/framework.js" as Support

// The shadowed parts of the call views, the in-call side and the incoming
// call's card, as each renderer draws them. Run by shadow_paths.sh: first on
// the raster renderer, which saves its pictures in ZK_SHADOW_DIR, then
// through OpenGL, which compares its own with them. Compared is what the
// shadows add to each pixel (the scene with its shadows less the scene
// without), around every shadowed item: the renderers' own ways with edges
// and glyphs are in both pictures alike and drop out.
Item {
    id: root
    width: scene.width * 2
    height: scene.height

    readonly property string dir: testHelper.environment("ZK_SHADOW_DIR")
    readonly property bool raster: GraphicsInfo.api === GraphicsInfo.Software
    // The two renderers blur and round each their own way by a few levels.
    readonly property int tolerance: 6
    // How far a shadow reaches beyond its item: blur radius 10, offset 3.
    readonly property int fringe: 14

    Item {
        id: style
        function icon(key) { return "image://theme/" + key; }
    }

    Rectangle {
        id: scene
        width: 540
        height: 420
        // A plain stand-in for the dial page's blue.
        color: "#2b6a99"

        ZkInCallNumPad {
            id: inCall
            callName: ""
            callerLabelText: ""
        }

        CallItemViewLarge {
            id: card
            x: 270
            width: 260
            height: 400
            state: "incoming"
        }
    }

    // The raster renderer's picture, beside the scene.
    Image {
        id: saved
        x: scene.width
        cache: false
    }

    TestCase {
        name: "ShadowPaths"
        when: windowShown

        function shadows(item, out) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i];
                if (c.blurRadius !== undefined && c.xOffset !== undefined)
                    out.push(c);
                else
                    shadows(c, out);
            }
            return out;
        }

        // The shadowed items and the reach of their shadows.
        function areas() {
            var plate = null;
            for (var i = 0; i < card.children.length; ++i)
                if (card.children[i].radius === 15)
                    plate = card.children[i];
            var levels = inCall.speakerSlider.parent;
            var out = [
                { what: "the in-call panel", item: inCall.muteButton.parent },
                { what: "the speaker level's icon", item: levels.children[0] },
                { what: "the microphone level's icon", item: levels.children[2] },
                { what: "the in-call hang-up button", item: inCall.hangupButton },
                { what: "the card", item: plate },
            ];
            return out.map(function (a) {
                var p = a.item.mapToItem(scene, 0, 0);
                return { what: a.what, x: Math.max(0, Math.floor(p.x) - fringe),
                         y: Math.max(0, Math.floor(p.y) - fringe),
                         x2: Math.min(scene.width, Math.ceil(p.x + a.item.width) + fringe),
                         y2: Math.min(scene.height, Math.ceil(p.y + a.item.height) + fringe) };
            });
        }

        function settled() {
            var last = "", still = 0;
            tryVerify(function () {
                var img = grabImage(scene);
                var key = "";
                for (var y = 0; y < scene.height; y += 5)
                    for (var x = 0; x < scene.width; x += 5)
                        key += img.pixel(x, y);
                still = key === last ? still + 1 : 0;
                last = key;
                return still >= 3;
            }, 10000, "the scene still changes");
            return grabImage(root);
        }

        function showSaved(name) {
            saved.source = "file://" + root.dir + "/" + name;
            tryCompare(saved, "status", Image.Ready);
            compare(saved.sourceSize.width, scene.width, name);
        }

        function initTestCase() {
            Support.iniConfigData(true);
        }

        function test_both_renderers_draw_the_same_shadows() {
            verify(root.dir !== "", "ZK_SHADOW_DIR names the folder of the pictures");
            tryCompare(card.answerButton, "visible", true);
            var icons = [inCall.muteButton, inCall.dtmfButton, inCall.holdButton, inCall.recordButton];
            for (var i = 0; i < icons.length; ++i)
                tryCompare(icons[i].children[1], "status", Image.Ready);
            var all = shadows(scene, []);
            compare(all.length, 11, "the shadowed items of the two views");

            if (!root.raster)
                showSaved("shadowed.png");
            var shadowed = settled();
            if (root.raster)
                grabImage(scene).save(root.dir + "/shadowed.png");
            for (i = 0; i < all.length; ++i)
                all[i].visible = false;
            if (!root.raster)
                showSaved("bare.png");
            var bare = settled();
            if (root.raster) {
                grabImage(scene).save(root.dir + "/bare.png");
                return;
            }

            function added(x, y) {
                var a = shadowed.pixel(x, y), b = bare.pixel(x, y);
                return [a.r - b.r, a.g - b.g, a.b - b.b].map(function (v) { return Math.round(255 * v); });
            }
            var faults = [];
            var regions = areas();
            for (var r = 0; r < regions.length; ++r) {
                var a = regions[r];
                var worst = { diff: -1 };
                for (var y = a.y; y < a.y2; ++y) {
                    for (var x = a.x; x < a.x2; ++x) {
                        var mine = added(x, y), theirs = added(x + scene.width, y);
                        var d = Math.max(Math.abs(mine[0] - theirs[0]), Math.abs(mine[1] - theirs[1]),
                                         Math.abs(mine[2] - theirs[2]));
                        if (d > worst.diff)
                            worst = { diff: d, x: x, y: y, mine: mine, theirs: theirs };
                    }
                }
                if (worst.diff > root.tolerance)
                    faults.push(a.what + ": at (" + worst.x + ", " + worst.y + ") the shadow adds " + worst.mine
                                + " through OpenGL (" + shadowed.pixel(worst.x, worst.y) + "), " + worst.theirs
                                + " on the raster renderer (" + shadowed.pixel(worst.x + scene.width, worst.y) + ")");
            }
            compare(faults.join("; "), "");
        }
    }
}
