import QtQuick 2.15
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support

// The shell window as the pages see it: its session state and a record of
// the session functions they call.
Item {
    id: shell
    width: 260
    height: 570

    property string currentUser: ""
    property string sessionPassword: ""
    property int sessionEpoch: 0
    property int network: 1
    property string registerUrl: ""
    property string forgetpwdUrl: ""
    property string homeUrl: ""
    property string personalUrl: ""
    property string userShopUrl: ""
    property string buyCreditUrl: ""
    property string labelTitleText: ""
    property bool navBarVisible: true
    property bool pagestackbgVisible: false
    property int missedCallNum: 0
    property alias freedaytooltip: freedays
    property alias labelProvince: province
    property var calls: []
    property int callLogUpdates: 0

    signal callLogUpdated()
    signal smsMessagesUpdated()
    onCallLogUpdated: callLogUpdates++

    function record(name, args) {
        var c = calls.slice();
        c.push({ fn: name, args: args });
        calls = c;
    }
    function callsOf(name) {
        return calls.filter(function (c) { return c.fn === name; });
    }
    function clearCalls() { calls = []; callLogUpdates = 0; }

    function switchBook(component) { record("switchBook", [component]); }
    function addPage(component) { record("addPage", [component]); }
    function switchPage(name) { record("switchPage", [name]); }
    function logout() { record("logout", []); endSession(); }
    function changeBackground(name) { record("changeBackground", [name]); }
    function dial(msisdn, direction) { record("dial", [msisdn, direction]); return true; }
    function endSession() { sessionEpoch = sessionEpoch + 1; }
    // As the shell does: in the shell's own copy of the library.
    function logIn(username, password, encrypt, textstatusObj, onFailed) {
        Support.login(username, password, encrypt, freedays, shell, textstatusObj, onFailed);
    }
    function downloadPhoneBook(username, password) {
        record("downloadPhoneBook", [username]);
        Support.load(username, password);
    }

    Item {
        id: freedays
        property string tooltipText: ""
    }
    Text { id: province }
}
