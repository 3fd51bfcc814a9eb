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
    // The page hides the navigation bar; the window's drag strip in its
    // place lies over the page's last 35 px.
    readonly property int usableHeight: height - 35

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
        // Left by hand before the timer after saving: the timer must not
        // close the entry again once the user has come back to it.
        savedTimer.stop();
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
            window.addContact(1, Support.getAccountIdByName(window.currentUser), avatar, group,
                              nameInput.text, null, numberInput.text, "", -1);
        else
            window.updateContact(contactId, avatar, group, nameInput.text, numberInput.text);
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

    // Centred a little above the middle, but never under the large avatar;
    // the buttons and the info bar below it stay on the page.
    Column {
        id: form
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(bigAvatar.y + bigAvatar.height + 4, (entryPage.height - height) / 2 - 30)
        spacing: 10

        FormLabel { text: qsTr("Name:") }
        Input {
            id: nameInput
            objectName: "nameInput"
            width: 200
            KeyNavigation.tab: numberInput.item
            onTextChanged: entryPage.changed()
        }
        FormLabel { text: qsTr("Number:") }
        Input {
            id: numberInput
            objectName: "numberInput"
            width: 200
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
        id: buttonRow
        anchors.top: form.bottom
        // 50 below the form where the page has the room, less where they
        // would otherwise end under the drag strip.
        anchors.topMargin: Math.max(10, Math.min(50, entryPage.usableHeight - form.y - form.height - height))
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

    // Beside the large avatar, where a message of several lines has room
    // and lies over nothing: the form starts below the avatar, and a page
    // of the window's width has no room for the whole 200 px left and right
    // of it. Centred on a page wide enough.
    InfoBar {
        id: info
        objectName: "infoBar"
        readonly property real besideAvatar: bigAvatar.x + bigAvatar.width + 10
        width: Math.min(200, entryPage.width - besideAvatar - 10)
        x: Math.max(besideAvatar, (entryPage.width - width) / 2)
        y: bigAvatar.y
        z: 10
        text: "<center>" + qsTr("Save complete.") + "</center>"
    }
}
