import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// Sound devices, network route and language, pushed over the log-in page.
AppPage {
    id: page
    objectName: "setupPage"
    pagestackbgVisible: true

    property string languageValue: ""

    property alias inputModel: inputModel
    property alias outputModel: outputModel
    property alias inputCombo: inputCombo
    property alias outputCombo: outputCombo
    property alias networkCombo: networkCombo
    property alias languageCombo: languageCombo
    property alias testButton: testButton

    ListModel { id: inputModel }
    ListModel { id: outputModel }
    ListModel { id: networkModel }
    ListModel { id: languageModel }

    // A stored index the device list no longer has means the default device.
    function storedDevice(key, count) {
        var v = parseInt(Support.getConfigValue(key, "-1"), 10);
        if (isNaN(v) || v >= count)
            return -1;
        return v;
    }

    function resetCombo(combo) {
        combo.current = "";
        combo.selectedValue = "";
        combo.lastIndex = 0;
        combo.currentIndex = -1;
    }

    function refreshDevices() {
        Dialer.refreshDevices();
        var devices = Dialer.devices;
        var n = devices ? devices.length : 0;
        inputModel.clear();
        outputModel.clear();
        for (var i = 0; i < n; ++i) {
            var d = devices[i];
            if (d.inputCount > 0)
                inputModel.append({ content: String(d.name), icon: "", key: i });
            if (d.outputCount > 0)
                outputModel.append({ content: String(d.name), icon: "", key: i });
        }
        var capture = storedDevice("capture_dev", n);
        var playback = storedDevice("playback_dev", n);
        resetCombo(inputCombo);
        resetCombo(outputCombo);
        inputCombo.preselect(capture);
        outputCombo.preselect(playback);
        Dialer.app_restart(-1, capture, playback);
    }

    function save() {
        Support.updateConfigValue("capture_dev", inputCombo.selectedValue);
        Support.updateConfigValue("playback_dev", outputCombo.selectedValue);
        Support.updateConfigValue("network", networkCombo.selectedValue);
        mainWindow.setLanguage(languageCombo.selectedValue);
        Dialer.app_restart(-1, inputCombo.selectedValue, outputCombo.selectedValue);
        // The restart has ended any loop-back.
        testButton.checked = false;
        if (languageCombo.selectedValue !== languageValue)
            mainWindow.reload();
    }

    function cancel() {
        if (testButton.checked) {
            testButton.checked = false;
            Dialer.stoptone(0);
        }
        pageStack.pop();
    }

    Component.onCompleted: {
        refreshDevices();
        networkModel.append({ content: qsTr("Auto"), icon: "", key: -1 });
        networkModel.append({ content: qsTr("ChineTelecom"), icon: "", key: 1 });
        networkModel.append({ content: qsTr("ChineNetwork"), icon: "", key: 2 });
        languageModel.append({ content: qsTr("Auto"), icon: "", key: "auto" });
        languageModel.append({ content: "\u7B80\u4F53\u4E2D\u6587", icon: "", key: "qml_zh_CN.qm" });
        languageModel.append({ content: qsTr("English"), icon: "", key: "english" });
        networkCombo.preselect(Support.getConfigValue("network", "-1"));
        languageValue = String(mainWindow.getLanguage());
        languageCombo.preselect(languageValue);
    }

    Text {
        id: inputLabel
        x: inputCombo.x
        y: 50
        text: qsTr("Input")
        font.bold: true
        font.pixelSize: 13
        color: "black"
    }
    DevicesCombobox {
        id: inputCombo
        width: 200
        x: (page.width - width) / 2
        y: inputLabel.y + 18
        model: inputModel
    }

    Text {
        id: outputLabel
        x: outputCombo.x
        y: inputCombo.y + 40
        text: qsTr("Output")
        font.bold: true
        font.pixelSize: 13
        color: "black"
    }
    DevicesCombobox {
        id: outputCombo
        width: 200
        x: (page.width - width) / 2
        y: outputLabel.y + 18
        model: outputModel
    }

    Button {
        id: testButton
        width: 90
        x: outputCombo.x
        y: outputCombo.y + 30
        checkable: true
        text: qsTr("Test")
        onClicked: {
            if (checked)
                Dialer.playtone(0);
            else
                Dialer.stoptone(0);
        }
    }
    Button {
        id: refreshButton
        width: 90
        x: testButton.x + 110
        y: testButton.y
        text: qsTr("Refresh")
        onClicked: page.refreshDevices()
    }

    Text {
        id: networkLabel
        x: networkCombo.x
        y: outputCombo.y + 65
        text: qsTr("Network")
        font.bold: true
        font.pixelSize: 13
        color: "black"
    }
    DevicesCombobox {
        id: networkCombo
        width: 200
        x: (page.width - width) / 2
        y: networkLabel.y + 18
        model: networkModel
    }

    Text {
        id: languageLabel
        x: languageCombo.x
        y: networkCombo.y + 40
        text: qsTr("Language")
        font.bold: true
        font.pixelSize: 13
        color: "black"
    }
    DevicesCombobox {
        id: languageCombo
        width: 200
        x: (page.width - width) / 2
        y: languageLabel.y + 18
        model: languageModel
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: languageCombo.y + 80
        spacing: 10
        Button {
            id: saveButton
            text: qsTr("Save")
            onClicked: page.save()
        }
        Button {
            id: cancelButton
            text: qsTr("Cancel")
            onClicked: page.cancel()
        }
    }
}
