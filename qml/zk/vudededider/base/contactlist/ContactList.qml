import QtQuick 2.15
import ".."
import "../javascripts/framework.js" as Support

// The phone book by group, with search, add and synchronisation.
FocusScope {
    id: contactList

    property alias mainModel: groupModel
    property alias contactModel: searchModel
    property alias groupList: groups
    property alias searchBox: search
    property alias deleteConfirm: deleteBox
    property int pendingDelete: -1
    property int scrollTarget: 0
    // The contact whose row has, or is to get, the focus: rows are made and
    // dropped as they come into and leave the view.
    property var focusedContact: null
    // The text the result list was searched for.
    property string needle: ""
    // Every contact row is this tall: a group's body and the place of a row
    // in it are reckoned with it before the rows exist.
    readonly property int rowHeight: 58

    signal newContact()
    signal syncContacts()
    signal editContact(int id)

    function reloadModel() {
        Support.fillContactModel(groupModel, window.currentUser);
    }

    // The group `department` (the one without a name, headed "Untitled",
    // for an empty one), opened and made current, with the contact row
    // `contactid` focused and scrolled into the view.
    function reveal(department, contactid) {
        var wanted = department ? String(department) : "";
        for (var g = 0; g < groupModel.count; ++g) {
            if (groupModel.get(g).department !== wanted)
                continue;
            groups.currentIndex = g;
            var group = groups.currentItem;
            if (!group)
                return;
            group.expanded = true;
            var r = Support.contactRowIndex(groupModel.get(g).attributes, contactid);
            if (r < 0)
                return;
            group.focusRow(r);
            scrollTarget = r;
            scrollTimer.restart();
            return;
        }
    }

    ContactListModel { id: groupModel }
    ListModel { id: searchModel }

    Timer {
        id: scrollTimer
        interval: 500
        onTriggered: {
            var group = groups.currentItem;
            if (group)
                group.scrollToRow(contactList.scrollTarget);
        }
    }

    Component.onCompleted: reloadModel()

    Item {
        id: topRow
        x: 1
        width: parent.width - 1
        height: 28
        z: 2

        SearchBox {
            id: search
            objectName: "contactSearch"
            width: topRow.width - addButton.width - syncButton.width
            height: 28
            model: searchModel
            onInputChanged: {
                if (text === "") {
                    list.state = "";
                    return;
                }
                contactList.needle = text;
                Support.incrementalSearchContacts(searchModel, text);
                list.state = "shown";
            }
            onClicked: contactList.reveal(department, contactid)
            onEndReached: Support.moreSearchContacts(searchModel, contactList.needle)
        }

        BorderImage {
            id: addButton
            objectName: "addContactButton"
            anchors.left: search.right
            width: 28
            height: 28
            source: style.icon("lineedit-bg")
            border { left: 4; top: 4; right: 4; bottom: 4 }
            Image {
                anchors.centerIn: parent
                width: 20
                height: 20
                scale: addArea.containsMouse ? 0.8 : 1
                source: style.icon("icon-m-input-add")
            }
            MouseArea {
                id: addArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: contactList.newContact()
            }
            TooltipLoader {
                anchors.fill: parent
                text: qsTr("Add Contact")
                shown: addArea.containsMouse && !addArea.pressed
            }
        }

        BorderImage {
            id: syncButton
            objectName: "syncContactsButton"
            anchors.left: addButton.right
            width: 28
            height: 28
            source: style.icon("lineedit-bg")
            border { left: 4; top: 4; right: 4; bottom: 4 }
            Image {
                anchors.centerIn: parent
                width: 20
                height: 20
                scale: syncArea.pressed ? 0.7 : 0.8
                source: style.icon("icon-m-common-synchronization")
            }
            MouseArea {
                id: syncArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: contactList.syncContacts()
            }
            TooltipLoader {
                anchors.fill: parent
                text: qsTr("Sync Contacts")
                shown: syncArea.containsMouse && !syncArea.pressed
            }
        }

        Keys.onDownPressed: search.list.forceActiveFocus()
    }

    ListView {
        id: groups
        objectName: "groupList"
        anchors.top: topRow.bottom
        anchors.topMargin: 15
        width: parent.width
        height: parent.height - topRow.height - 15
        clip: true
        model: groupModel
        // No highlight follows the current group: one as tall as an open
        // group would keep growing towards it for minutes, a frame each step.
        highlightFollowsCurrentItem: false

        delegate: Column {
            id: group
            width: groups.width
            property bool expanded: false
            property int groupIndex: index

            function focusRow(r) {
                // The list first: the row that had the focus takes it back on
                // the way and names itself, then the chosen contact is named.
                groups.forceActiveFocus();
                contactList.focusedContact = attributes.get(r).dbId;
                var row = members.rowOf(contactList.focusedContact);
                if (row)
                    row.forceActiveFocus();
            }

            // The row's top at the view's top, as far as the list goes.
            function scrollToRow(r) {
                var top = group.y + body.y + r * contactList.rowHeight;
                var end = groups.originY + Math.max(0, groups.contentHeight - groups.height);
                groups.contentY = Math.max(groups.originY, Math.min(top, end));
            }

            CategoryListItem {
                width: group.width
                text: itemTitle + "[" + contactcount + "]"
                expanded: group.expanded
                onClicked: {
                    groups.currentIndex = group.groupIndex;
                    group.expanded = !group.expanded;
                }
            }

            Item {
                id: body
                width: group.width
                height: group.expanded ? attributes.count * contactList.rowHeight : 0
                clip: true
                Behavior on height {
                    SequentialAnimation {
                        NumberAnimation { duration: 100; easing.type: Easing.InOutQuad }
                        ScriptAction { script: groups.positionViewAtIndex(group.groupIndex, ListView.Contain) }
                    }
                }

                // The part of the body inside the group list's view, in the
                // body's own coordinates: only its rows are made.
                readonly property real shownTop: Math.max(0, Math.min(height, groups.contentY - group.y - y))
                readonly property real shownBottom: Math.max(shownTop, Math.min(height,
                                                              groups.contentY + groups.height - group.y - y))

                // As tall as the body and never scrolled, each row at its place;
                // margins below zero narrow what it makes to the shown part. A
                // view given its model anew, or left without a row, makes every
                // row up to the part it is asked for: so the model stays while
                // the group is open, and out of view the last (or first) row
                // stands in for the part shown.
                ListView {
                    id: members
                    objectName: "groupRows"
                    width: body.width
                    height: body.height
                    interactive: false
                    cacheBuffer: 0
                    displayMarginBeginning: -Math.min(Math.floor(body.shownTop),
                                                      Math.max(0, height - contactList.rowHeight))
                    displayMarginEnd: Math.ceil(body.shownBottom) - height
                    // No current row: the view would make it and keep it, and
                    // hand it the focus.
                    currentIndex: -1
                    highlightFollowsCurrentItem: false
                    model: group.expanded || body.height > 0 ? attributes : null

                    function rowOf(id) {
                        for (var i = 0; i < contentItem.children.length; ++i) {
                            var row = contentItem.children[i];
                            if (row.objectName === "contactRow" && row.contactId === id)
                                return row;
                        }
                        return null;
                    }

                    delegate: SubListItem {
                        objectName: "contactRow"
                        width: members.width
                        height: contactList.rowHeight
                        contactId: dbId
                        name: dbName === undefined || dbName === null ? "" : dbName
                        number: dbE164 === undefined || dbE164 === null ? "" : dbE164
                        avatarKey: dbAvatar === undefined || dbAvatar === null ? "" : dbAvatar
                        onCallClicked: window.dial(number, 1)
                        onEditClicked: contactList.editContact(contactId)
                        onDeleteClicked: {
                            contactList.pendingDelete = contactId;
                            deleteBox.show();
                        }
                        onActiveFocusChanged: if (activeFocus) contactList.focusedContact = contactId
                        // A row that comes back into the view takes back the
                        // focus it had, unless the user has gone elsewhere.
                        Component.onCompleted: {
                            if (contactId === contactList.focusedContact && groups.activeFocus)
                                forceActiveFocus();
                        }
                    }
                }
            }
        }
    }

    ModalMessageBox {
        id: deleteBox
        objectName: "deleteContactConfirm"
        title: qsTr("Delete Confirm")
        text: qsTr("Delete the selected contact?")
        fogClickable: false
        onAccepted: {
            var id = contactList.pendingDelete;
            contactList.pendingDelete = -1;
            if (id < 0)
                return;
            // The row leaves its group at once; the reload rebuilds the counts.
            for (var g = 0; g < groupModel.count; ++g) {
                var members = groupModel.get(g).attributes;
                var r = Support.contactRowIndex(members, id);
                if (r >= 0) {
                    members.remove(r);
                    break;
                }
            }
            window.deleteContact(id);
            contactList.reloadModel();
        }
        onRejected: contactList.pendingDelete = -1
    }
}
