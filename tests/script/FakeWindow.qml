import QtQuick 2.15

// The parts of the shell window the script library reads and writes.
Item {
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
    property alias labelProvince: province
    // What the shell would show in its message dialog.
    property var messages: []
    function showErrorMessage(mesg) { messages = messages.concat([mesg]) }
    function showSessionMessage(mesg) { showErrorMessage(mesg) }
    signal callLogUpdated()
    signal smsMessagesUpdated()
    Text { id: province; text: "" }
}
