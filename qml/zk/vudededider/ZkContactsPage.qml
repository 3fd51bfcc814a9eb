import QtQuick 2.15
import "base"
import "base/contactlist"
import "base/javascripts/framework.js" as Support

// The current account's phone book.
ZkLoggedInPage {
    id: contactsPage
    objectName: "contactsPage"
    navBarVisible: true
    pagestackbgVisible: true

    property alias contactList: list

    function reloadModel() {
        list.reloadModel();
    }

    function openEntry(id) {
        window.switchPage("newContactPage");
        var entry = pageStack.currentPage;
        if (!entry || entry.objectName !== "newContactPage")
            return;
        entry.contactId = id;
        if (id === 0)
            entry.reset();
    }

    ContactList {
        id: list
        anchors.fill: parent
        anchors.margins: 2
        onNewContact: contactsPage.openEntry(0)
        onEditContact: contactsPage.openEntry(id)
        onSyncContacts: Support.load(window.currentUser, window.sessionPassword)
    }
}
