import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// Adds a contact (contactId 0) or edits the contacts row contactId.
ZkLoggedInPage {
    id: entryPage
    objectName: "newContactPage"
    pagestackbgVisible: true

    property int contactId: 0
    property bool itemchanged: false
    property bool loading: false
    property alias departmentModel: departments
    property alias avatarModel: avatars
    property alias nameField: nameInput
    property alias numberField: numberInput
    property alias groupCombo: groupBox
    property alias avatarCombo: avatarBox
    property alias largeAvatar: bigAvatar
    property alias infoBar: info

    ListModel { id: departments }
    ListModel { id: avatars }

    function untitled() {
        return qsTr("Untitled");
    }

    function reset() {
        loading = true;
        nameInput.text = "";
        numberInput.text = "";
        groupBox.current = "";
        groupBox.currentIndex = 0;
        groupBox.lastIndex = 0;
        avatarBox.current = "";
        avatarBox.lastIndex = 0;
        bigAvatar.source = style.icon("default-avatar");
        loading = false;
    }

    function load(id) {
        var rs = Support.getContactById(id);
        if (!rs)
            return;
        var row = rs.rows.item(0);
        loading = true;
        nameInput.text = row.name === null ? "" : row.name;
        numberInput.text = row.e164 === null ? "" : row.e164;
        var group = row.department ? String(row.department) : untitled();
        for (var i = 0; i < departments.count; ++i) {
            if (departments.get(i).content === group) {
                groupBox.currentIndex = i;
                groupBox.lastIndex = i;
                break;
            }
        }
        groupBox.current = group;
        for (var j = 0; j < avatars.count; ++j) {
            if (avatars.get(j).icon === row.memo) {
                avatarBox.currentIndex = j;
                avatarBox.lastIndex = j;
                avatarBox.current = style.icon(row.memo);
                bigAvatar.source = style.icon(row.memo);
                break;
            }
        }
        loading = false;
        itemchanged = false;
    }

    function changed() {
        if (!loading)
            itemchanged = true;
    }

    function showInfo(text) {
        info.text = text;
        info.show();
        infoTimer.restart();
    }

    function goBack() {
        window.switchPage("contactsPage");
        if (!itemchanged)
            return;
        var page = pageStack.currentPage;
        if (page && page.objectName === "contactsPage" && typeof page.reloadModel === "function")
            page.reloadModel();
    }

    function save() {
        if (nameInput.text === "") {
            showInfo(qsTr("Please fill contact name first"));
            return false;
        }
        if (numberInput.text === "") {
            showInfo(qsTr("Please fill phone number first"));
            return false;
        }
        var group = groupBox.current === untitled() ? "" : groupBox.current;
        var avatar = avatars.count > avatarBox.lastIndex ? avatars.get(avatarBox.lastIndex).icon : "";
        if (contactId === 0)
            Support.addContact(1, Support.getAccountIdByName(window.currentUser), avatar, group,
                               nameInput.text, null, numberInput.text, "", -1);
        else
            Support.updateContact(contactId, avatar, group, nameInput.text, numberInput.text);
        info.text = "<center>" + qsTr("Save complete.") + "</center>";
        info.show();
        savedTimer.restart();
        return true;
    }

    onContactIdChanged: {
        if (contactId === 0)
            reset();
        else
            load(contactId);
    }

    Component.onCompleted: {
        for (var n = 1; n <= 40; ++n)
            if (n !== 10)
                avatars.append({ icon: "export" + n + "_96" });
        departments.append({ content: qsTr("Family"), department: "Family" });
        departments.append({ content: qsTr("Friends"), department: "Friends" });
        departments.append({ content: qsTr("Business"), department: "Business" });
        var groups = Support.getContactGroups(window.currentUser);
        if (groups) {
            for (var i = 0; i < groups.rows.length; ++i) {
                var d = groups.rows.item(i).department;
                var name = d ? String(d) : "";
                departments.append({ content: name !== "" ? name : untitled(), department: name });
            }
        }
    }

    Timer {
        id: infoTimer
        interval: 2000
        onTriggered: info.hide()
    }

    Timer {
        id: savedTimer
        interval: 2000
        onTriggered: {
            info.hide();
            entryPage.goBack();
        }
    }

    component FormField: BorderImage {
        property alias text: input.text
        property alias input: input
        // Where Tab goes from the field.
        property Item tabTarget: null
        width: 200
        height: 28
        source: style.icon("lineedit-bg")
        border { left: 4; top: 4; right: 4; bottom: 4 }
        TextInput {
            id: input
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            verticalAlignment: TextInput.AlignVCenter
            font.pixelSize: 12
            clip: true
            selectByMouse: true
            KeyNavigation.tab: parent.tabTarget
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.IBeamCursor
        }
    }

    component FormLabel: Text {
        font.pixelSize: 13
        font.bold: true
        color: "black"
    }

    Image {
        id: bigAvatar
        objectName: "largeAvatar"
        x: 10
        y: 10
        width: 76
        height: 76
        source: style.icon("default-avatar")
    }

    Column {
        id: form
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -30
        spacing: 10

        FormLabel { text: qsTr("Name:") }
        FormField {
            id: nameInput
            objectName: "nameInput"
            onTextChanged: entryPage.changed()
            tabTarget: numberInput.input
        }
        FormLabel { text: qsTr("Number:") }
        FormField {
            id: numberInput
            objectName: "numberInput"
            onTextChanged: entryPage.changed()
        }
        FormLabel { text: qsTr("Group:") }
        DepartmentCombobox {
            id: groupBox
            objectName: "groupCombo"
            z: 2
            model: departments
            onCurrentChanged: entryPage.changed()
            onClicked: entryPage.changed()
        }
        FormLabel { text: qsTr("Avatar:") }
        AvatarCombobox {
            id: avatarBox
            objectName: "avatarCombo"
            z: 1
            model: avatars
            onClicked: {
                bigAvatar.source = avatarBox.current;
                entryPage.changed();
            }
        }
    }

    Row {
        anchors.top: form.bottom
        anchors.topMargin: 50
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        Button {
            id: saveButton
            objectName: "saveButton"
            height: 35
            text: qsTr("Save")
            onClicked: entryPage.save()
        }
        Button {
            objectName: "backButton"
            height: 35
            text: qsTr("Back")
            onClicked: entryPage.goBack()
        }
    }

    InfoBar {
        id: info
        objectName: "infoBar"
        width: 200
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: form.bottom
        anchors.topMargin: 95
        text: "<center>" + qsTr("Save complete.") + "</center>"
    }
}
