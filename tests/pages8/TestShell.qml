import QtQuick 2.15
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support

// The parts of the shell window that the pages and the script library use;
// records dial and page-switch calls.
Item {
    width: 600
    height: 570
    property string currentUser: "13800138000"
    property string sessionPassword: "secret"
    property int sessionEpoch: 0
    property int missedCallNum: 0
    property int barsHeight: 0
    property int topDecorationHeight: 0
    property bool actionMenuHighlightSelection: false
    property bool customActionMenu: false
    property bool navBarVisible: false
    property bool searchButtonVisible: false
    property bool pagestackbgVisible: false
    property string lockOrientationIn: ""
    property var dialed: []
    property var switched: []
    property var pages: ({})
    property Item stack: null

    signal callLogUpdated()
    signal smsMessagesUpdated()

    function dial(number, direction) {
        dialed = dialed.concat([[number, direction]]);
        return true;
    }

    // As the shell does: what the service is asked to do runs in the
    // shell's own copy of the library.
    function sendSms(toNumber, signedName, content, infoObj) {
        Support.sendSms(toNumber, signedName, content, infoObj);
    }
    function callBack(ownNumber, destinationNumber, obj) {
        Support.callBack(ownNumber, destinationNumber, obj);
    }
    function addContact(addressType, accountId, memo, department, name, deviceType, e164, shorte164, nodeid) {
        return Support.addContact(addressType, accountId, memo, department, name, deviceType, e164, shorte164,
                                  nodeid);
    }
    function updateContact(id, memo, department, name, e164) {
        return Support.updateContact(id, memo, department, name, e164);
    }
    function deleteContact(contactid) {
        Support.deleteContact(contactid);
    }

    function switchPage(name) {
        switched = switched.concat([name]);
        if (stack && pages[name])
            stack.currentPage = pages[name];
    }
}
