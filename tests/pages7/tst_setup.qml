import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "../../qml/zk/vudededider"
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support

// The setup page: device lists from the engine, the stored choices, Save,
// Test and Cancel.
Item {
    id: root
    width: 260
    height: 570

    FakeShell { id: window }

    Item {
        id: pageStack
        property int pops: 0
        function pop() { pops++; }
    }

    Component {
        id: setupComponent
        ZkSetupPage { width: root.width; height: root.height; visible: true }
    }

    TestCase {
        name: "setup"
        when: windowShown

        property var page: null

        readonly property var devices: [
            { deviceId: 0, name: "Mic only", inputCount: 1, outputCount: 0 },
            { deviceId: 1, name: "Headset", inputCount: 1, outputCount: 2 },
            { deviceId: 2, name: "Speaker", inputCount: 0, outputCount: 2 }
        ]

        function init() {
            Support.iniConfigData(true);
            Dialer.devices = devices;
            Dialer.clearCalls();
            mainWindow.recorder.clearCalls();
            mainWindow.recorder.setResult("getLanguage", "auto");
            pageStack.pops = 0;
        }

        function cleanup() {
            if (page)
                page.destroy();
            page = null;
        }

        function makePage() {
            page = setupComponent.createObject(root);
            verify(page !== null);
            return page;
        }

        function rowsOf(model) {
            var out = [];
            for (var i = 0; i < model.count; ++i)
                out.push(model.get(i).content + "=" + model.get(i).key);
            return out;
        }

        function restarts() {
            return Dialer.calls.filter(function (c) { return c.indexOf("app_restart(") === 0; });
        }

        function test_device_lists_and_preselection_data() {
            return [
                { tag: "seeded defaults", capture: "-1", playback: "-1", input: "", output: "",
                  restart: "app_restart(-1,-1,-1)" },
                { tag: "stored devices", capture: "1", playback: "2", input: "Headset", output: "Speaker",
                  restart: "app_restart(-1,1,2)" },
                { tag: "index past the list", capture: "3", playback: "7", input: "", output: "",
                  restart: "app_restart(-1,-1,-1)" },
                { tag: "input device as output", capture: "0", playback: "0", input: "Mic only", output: "",
                  restart: "app_restart(-1,0,0)" }
            ];
        }
        function test_device_lists_and_preselection(d) {
            Support.updateConfigValue("capture_dev", d.capture);
            Support.updateConfigValue("playback_dev", d.playback);
            makePage();
            compare(Dialer.calls[0], "refreshDevices()");
            // A device that captures and plays is in both lists with one key.
            compare(rowsOf(page.inputModel), ["Mic only=0", "Headset=1"]);
            compare(rowsOf(page.outputModel), ["Headset=1", "Speaker=2"]);
            compare(page.inputCombo.current, d.input);
            compare(page.outputCombo.current, d.output);
            compare(page.inputCombo.selectedValue, d.input === "" ? "" : d.capture);
            compare(restarts(), [d.restart]);
        }

        // Without a sound device the device boxes have nothing to offer: a
        // click on a marker opens no empty list, which would take the
        // keyboard out of sight, and leaves the keyboard where it was.
        function test_no_device_opens_no_list() {
            Dialer.devices = [];
            makePage();
            compare(page.inputModel.count, 0);
            compare(page.outputModel.count, 0);
            var before = root.Window.activeFocusItem;
            [page.inputCombo, page.outputCombo].forEach(function (combo) {
                mouseClick(combo, combo.width - 14, combo.height / 2);
                verify(!combo.dropDown.visible, "a list opened with no device in it");
                compare(root.Window.activeFocusItem, before, "the keyboard where it was");
            });
        }

        function test_saving_without_picking_stores_empty_choices() {
            makePage();
            Dialer.clearCalls();
            page.save();
            compare(Support.getConfigValue("capture_dev"), "");
            compare(Support.getConfigValue("playback_dev"), "");
            compare(Support.getConfigValue("network"), "-1");
            compare(restarts(), ["app_restart(-1,0,0)"]);
            compare(mainWindow.recorder.calls.filter(function (c) { return c.indexOf("setLanguage(") === 0; }),
                    ["setLanguage(auto)"]);
            compare(mainWindow.recorder.callCount("reload"), 0);
        }

        function test_saving_picked_choices() {
            Support.updateConfigValue("network", "2");
            makePage();
            compare(page.networkCombo.current, "ChineNetwork");
            page.inputCombo.pick(1);
            page.outputCombo.pick(1);
            page.networkCombo.pick(1);
            Dialer.clearCalls();
            page.save();
            compare(Support.getConfigValue("capture_dev"), "1");
            compare(Support.getConfigValue("playback_dev"), "2");
            compare(Support.getConfigValue("network"), "1");
            compare(restarts(), ["app_restart(-1,1,2)"]);
        }

        function test_language_change_reloads_data() {
            return [
                { tag: "same language", stored: "english", pick: 2, reload: 0 },
                { tag: "other language", stored: "auto", pick: 1, reload: 1 }
            ];
        }
        function test_language_change_reloads(d) {
            mainWindow.recorder.setResult("getLanguage", d.stored);
            makePage();
            compare(page.languageValue, d.stored);
            compare(page.languageCombo.selectedValue, d.stored);
            page.languageCombo.pick(d.pick);
            page.save();
            compare(mainWindow.recorder.callCount("reload"), d.reload);
            var langs = ["auto", "qml_zh_CN.qm", "english"];
            verify(mainWindow.recorder.calls.indexOf("setLanguage(" + langs[d.pick] + ")") >= 0);
            compare(pageStack.pops, 0);
        }

        function test_language_rows() {
            makePage();
            page.languageCombo.pick(1);
            compare(page.languageCombo.current, "\u7B80\u4F53\u4E2D\u6587");
            compare(page.languageCombo.selectedValue, "qml_zh_CN.qm");
        }

        function test_loop_back_test_and_cancel() {
            makePage();
            Dialer.clearCalls();
            page.testButton.checked = true;
            page.testButton.clicked();
            compare(Dialer.lastCall, "playtone(0)");
            page.cancel();
            compare(Dialer.lastCall, "stoptone(0)");
            compare(pageStack.pops, 1);
            verify(!page.testButton.checked);
        }

        function test_save_ends_the_loop_back() {
            makePage();
            page.testButton.checked = true;
            page.save();
            verify(!page.testButton.checked);
            Dialer.clearCalls();
            page.cancel();
            compare(Dialer.calls.filter(function (c) { return c.indexOf("stoptone(") === 0; }).length, 0);
            compare(pageStack.pops, 1);
        }
    }
}
