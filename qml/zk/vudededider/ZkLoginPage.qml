import QtQuick 2.15
import ZkNative 1.0 as Native
import "base"
import "base/javascripts/framework.js" as Support
import "base/javascripts/outside.js" as Outside

// First page of every session: pick or type an account, log in, and hand
// over to the logged-in pages once the registration answers 200.
AppPage {
    id: page
    objectName: "loginPage"
    pagestackbgVisible: false

    property int udp_port: 5061
    property string dialogTitle: ""
    property string dialogContent: ""
    property int pendingDeleteId: -1
    property int pendingDeleteIndex: -1

    actionMenuModel: [qsTr("Setup"), qsTr("Quit")]
    actionMenuPayload: [1, 2]
    actionMenuTitle: qsTr("Ro Ruzed")

    // Exposed for the page's users and tests.
    property alias accountsModel: accountsModel
    property alias usernameBox: username
    property alias passwordField: password
    property alias autoLoginBox: autologin
    property alias savePasswordBox: savepassword
    property alias encryptBox: sipencrypt
    property alias statusText: textstatus
    property alias spinner: loading
    property alias cancelButton: cancelButton
    property alias restartButton: restartButton
    property alias autoLoginTimer: autoLoginTimer
    property alias deleteBox: deleteBox
    property alias quitDialog: quitDialog

    ListModel { id: accountsModel }

    // The SIP domain the accounts table records; the engine registers
    // against its own configured host whatever is stored here.
    function sipDomain() {
        var d = Native.ServiceHosts.sipDomain;
        return d === undefined || d === null ? "" : String(d);
    }

    function loadAccounts() {
        accountsModel.clear();
        var rs = Support.getAccounts();
        for (var i = 0; i < rs.rows.length; ++i) {
            var r = rs.rows.item(i);
            accountsModel.append({
                accountid: r.id,
                content: String(r.username),
                icon: "image://theme/default-avatar",
                savepassword: String(r.savepwd) === "true" ? "true" : "false",
                autologin: String(r.autologin) === "true" ? "true" : "false",
                password: r.data ? String(r.data) : ""
            });
        }
    }

    function clearForm() {
        username.current = "";
        password.text = "";
        savepassword.isChecked = false;
        autologin.isChecked = false;
        sipencrypt.isChecked = false;
        username.forceActiveFocus();
    }

    // A row picked in the combo fills the form; Encrypt keeps its state.
    function selectAccount(index) {
        if (index < 0 || index >= accountsModel.count)
            return;
        var row = accountsModel.get(index);
        username.current = row.content;
        savepassword.isChecked = row.savepassword === "true";
        password.text = savepassword.isChecked ? row.password : "";
        autologin.isChecked = row.autologin === "true";
        username.forceActiveFocus();
    }

    function doLogin() {
        loginTimer.stop();
        page.state = "";
        loginTimer.start();
    }

    function cancelLogin() {
        cancelButton.visible = false;
        restartButton.visible = false;
        textstatus.visible = false;
        loading.visible = false;
        page.state = "first";
        window.logout();
    }

    function restart() {
        Dialer.app_restart(udp_port, Support.getConfigValue("capture_dev", "-1"),
                           Support.getConfigValue("playback_dev", "-1"));
        udp_port = udp_port < 5090 ? udp_port + 1 : 5061;
        restartButton.visible = false;
        doLogin();
    }

    function confirmDelete(id, index) {
        pendingDeleteId = id;
        pendingDeleteIndex = index;
        username.close();
        deleteBox.show();
    }

    function deleteAccount() {
        var index = pendingDeleteIndex;
        if (index < 0 || index >= accountsModel.count)
            return;
        accountsModel.remove(index);
        Support.deleteAccount(pendingDeleteId);
        if (accountsModel.count === 0) {
            clearForm();
        } else if (index === username.selectedIndex) {
            username.currentIndex = 0;
            username.selectedIndex = 0;
            username.lastIndex = 0;
            selectAccount(0);
        } else if (index < username.selectedIndex) {
            // Rows below the picked one moved up by one.
            username.selectedIndex -= 1;
            username.lastIndex = username.selectedIndex;
        }
    }

    // The log-in ended without reaching the SIP log-in: the service could not
    // be reached or sent no answer the chain can use. The form comes back
    // so the user can try again or change the account or the setup.
    function loginFailed(message) {
        loginTimer.stop();
        autoLoginTimer.stop();
        loading.visible = false;
        cancelButton.visible = false;
        restartButton.visible = false;
        textstatus.text = message;
        textstatus.visible = false;
        page.state = "first";
        if (typeof window.showErrorMessage === "function")
            window.showErrorMessage(message);
    }

    // Unticking Auto Login is kept at once for a saved account, so a
    // program that is closed before the next log-in does not log in again.
    function autoLoginUnticked() {
        autoLoginTimer.stop();
        var user = username.current;
        if (!user || !Support.accountExists(user))
            return;
        Support.setAccountAutoLogin(user, false);
        for (var i = 0; i < accountsModel.count; ++i) {
            if (accountsModel.get(i).content === user)
                accountsModel.setProperty(i, "autologin", "false");
        }
    }

    function registrationAnswered(code) {
        if (code === 200) {
            var user = username.current;
            textstatus.text = qsTr("Login Successful");
            window.currentUser = user;
            window.sessionPassword = password.text;
            switchTimer.start();
            if (!Support.accountExists(user)) {
                Support.addAccount(user, password.text, savepassword.isChecked, sipencrypt.isChecked,
                                   autologin.isChecked, sipDomain());
                window.downloadPhoneBook(user, password.text);
            } else {
                Support.updateAccount(user, password.text, savepassword.isChecked, sipencrypt.isChecked,
                                      autologin.isChecked, sipDomain());
            }
            window.changeBackground(Support.getAccountTheme(user));
            window.labelTitleText = user;
        } else if (code === 401) {
            textstatus.text = qsTr("Authentication failed, or account has logged in.");
            loading.visible = false;
        } else if (code === 408) {
            textstatus.text = qsTr("Request Timout");
            loading.visible = false;
            restartButton.visible = true;
        }
    }

    Connections {
        target: CallManager
        function onRegStateChanged(acc_id) { page.registrationAnswered(acc_id) }
    }

    // Auto log-in is for the start of the program only: the log-in page that
    // follows a log-out, a Cancel or a language change, or that comes back
    // from the setup page, leaves the choice to the user.
    onActivated: {
        if (Native.AutoLogin.take() && autologin.isChecked)
            autoLoginTimer.restart();
    }

    onActionMenuTriggered: {
        if (selectedItem === 1) {
            window.addPage(setupPageComponent);
        } else if (selectedItem === 2) {
            dialogTitle = qsTr("Quit");
            dialogContent = qsTr("Do you want quit the application?");
            quitDialog.open();
        }
    }

    Component.onCompleted: {
        loadAccounts();
        if (accountsModel.count > 0) {
            var rs = Support.getAccounts();
            var first = rs.rows.item(0);
            username.current = String(first.username);
            username.currentIndex = 0;
            savepassword.isChecked = String(first.savepwd) === "true";
            password.text = savepassword.isChecked && first.data ? String(first.data) : "";
            autologin.isChecked = String(first.autologin) === "true";
            sipencrypt.isChecked = String(first.sipencrypt) === "true";
        }
        username.forceActiveFocus();
        firstTimer.start();
        var linkItems = [registerIcon, registerText, forgetIcon, forgetText];
        for (var i = 0; i < linkItems.length; ++i)
            mainWindow.setItemCursor(linkItems[i], "PointingHandCursor");
    }

    Timer { id: firstTimer; interval: 1; onTriggered: page.state = "first" }

    Timer { id: autoLoginTimer; interval: 2000; onTriggered: page.doLogin() }

    Timer {
        id: loginTimer
        interval: 500
        onTriggered: {
            cancelButton.visible = true;
            textstatus.text = qsTr("Logging In");
            textstatus.visible = true;
            loading.visible = true;
            window.logIn(username.current, password.text, sipencrypt.isChecked, textstatus,
                         function (message) { page.loginFailed(message); });
        }
    }

    Timer {
        id: switchTimer
        interval: 1000
        onTriggered: {
            window.switchBook(callHistoryPageComponent);
            window.addPage([contactsPageComponent, callbackPageComponent, smsPageComponent,
                            newsPageComponent, dialPageComponent, contactEntryComponent]);
            window.switchPage("dialPage");
        }
    }

    // --- form -------------------------------------------------------------

    // The form starts 50 px down and the links 100 px above the page's
    // bottom; on a page too short for both the form moves up and the links
    // stay below the Login button.
    Text {
        id: usernameLabel
        x: page.width
        y: Math.max(10, Math.min(50, page.height - 380))
        opacity: 0
        text: qsTr("UserName:")
        color: "white"
        font.pixelSize: 13
    }

    LoginAccountCombobox {
        id: username
        x: page.width
        y: usernameLabel.y + usernameLabel.height + 10
        opacity: 0
        model: accountsModel
        KeyNavigation.tab: password
        KeyNavigation.backtab: loginbutton
        onAccepted: page.doLogin()
        onClicked: page.selectAccount(currentIndex)
        onItemDelete: page.confirmDelete(id, index)
    }

    Text {
        id: passwordLabel
        x: page.width
        y: username.y + 40
        opacity: 0
        text: qsTr("Password:")
        color: "white"
        font.pixelSize: 13
    }

    Input {
        id: password
        objectName: "passwordField"
        x: page.width
        y: passwordLabel.y + passwordLabel.height + 10
        opacity: 0
        item.echoMode: TextInput.Password
        KeyNavigation.backtab: loginbutton
        onAccepted: page.doLogin()
    }

    CheckBox {
        id: autologin
        x: page.width
        y: password.y + 40
        opacity: 0
        onIsCheckedChanged: if (!isChecked) page.autoLoginUnticked()
    }
    Text {
        x: autologin.x + autologin.width + 10
        anchors.verticalCenter: autologin.verticalCenter
        opacity: autologin.opacity
        text: qsTr("Auto Login:")
        color: "white"
        font.pixelSize: 13
    }

    CheckBox {
        id: savepassword
        x: page.width
        y: password.y + 65
        opacity: 0
    }
    Text {
        x: savepassword.x + savepassword.width + 10
        anchors.verticalCenter: savepassword.verticalCenter
        opacity: savepassword.opacity
        text: qsTr("Save Password:")
        color: "white"
        font.pixelSize: 13
    }

    CheckBox {
        id: sipencrypt
        x: page.width
        y: password.y + 90
        opacity: 0
    }
    Text {
        x: sipencrypt.x + sipencrypt.width + 10
        anchors.verticalCenter: sipencrypt.verticalCenter
        opacity: sipencrypt.opacity
        text: qsTr("Encrypt:")
        color: "white"
        font.pixelSize: 13
    }

    Button {
        id: loginbutton
        objectName: "loginButton"
        x: page.width
        y: sipencrypt.y + 40
        opacity: 0
        text: qsTr("Login")
        onClicked: page.doLogin()
        Keys.onPressed: {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select
                    || event.key === Qt.Key_Space) {
                page.doLogin();
                event.accepted = true;
            }
        }
    }

    // --- links ----------------------------------------------------------------

    Image {
        id: registerIcon
        objectName: "registerIcon"
        x: page.width
        y: Math.max(page.height - 100, loginbutton.y + loginbutton.height + 12)
        width: 16
        height: 16
        opacity: 0
        source: "image://theme/register"
        MouseArea { anchors.fill: parent; onClicked: Outside.openLink(window.registerUrl, "the registration page") }
    }
    Text {
        id: registerText
        objectName: "registerText"
        x: registerIcon.x + 18
        anchors.verticalCenter: registerIcon.verticalCenter
        opacity: registerIcon.opacity
        textFormat: Text.RichText
        text: "<a href=\"register\" style=\"color:white; text-decoration:none\">" + qsTr("Register") + "</a>"
        color: "white"
        font.pixelSize: 13
        onLinkActivated: Outside.openLink(window.registerUrl, "the registration page")
    }

    Image {
        id: forgetIcon
        objectName: "forgetIcon"
        x: page.width
        y: registerIcon.y + 28
        width: 16
        height: 16
        opacity: 0
        source: "image://theme/forgetpass"
        MouseArea { anchors.fill: parent; onClicked: Outside.openLink(window.forgetpwdUrl, "the password page") }
    }
    Text {
        id: forgetText
        objectName: "forgetText"
        x: forgetIcon.x + 18
        anchors.verticalCenter: forgetIcon.verticalCenter
        opacity: forgetIcon.opacity
        textFormat: Text.RichText
        text: "<a href=\"forget\" style=\"color:white; text-decoration:none\">" + qsTr("Forget Pass") + "</a>"
        color: "white"
        font.pixelSize: 13
        onLinkActivated: Outside.openLink(window.forgetpwdUrl, "the password page")
    }

    // --- progress -------------------------------------------------------------

    Loading {
        id: loading
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -50
        visible: false
    }

    Text {
        id: textstatus
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: loading.bottom
        anchors.topMargin: 20
        width: page.width - 20
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: false
        color: "white"
        font.pixelSize: 13
    }

    Button {
        id: cancelButton
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: textstatus.bottom
        anchors.topMargin: 20
        visible: false
        text: qsTr("Cancel")
        onClicked: page.cancelLogin()
    }

    Button {
        id: restartButton
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: cancelButton.bottom
        anchors.topMargin: 20
        visible: false
        text: qsTr("Restart")
        onClicked: page.restart()
    }

    // --- dialogs -------------------------------------------------------------

    ModalMessageBox {
        id: deleteBox
        title: qsTr("Delete account")
        text: qsTr("Do you want to delete the selected account? \n")
        fogClickable: false
        onAccepted: page.deleteAccount()
    }

    Dialog {
        id: quitDialog
        ofShell: true
        title: Item {
            width: parent ? parent.width : 0
            height: 40
            Image {
                id: quitIcon
                width: 40
                height: parent.height - 10
                anchors.verticalCenter: parent.verticalCenter
                fillMode: Image.PreserveAspectFit
                source: "image://theme/icon-l-contacts"
            }
            Text {
                anchors.left: quitIcon.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: page.dialogTitle
                color: "white"
            }
            Image {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                source: "image://theme/icon-m-framework-close"
                MouseArea { anchors.fill: parent; onClicked: quitDialog.reject() }
            }
        }
        content: Item {
            width: parent ? parent.width : 0
            height: 100
            Text {
                anchors.fill: parent
                text: page.dialogContent
                color: "white"
                font.pixelSize: 22
                wrapMode: Text.WordWrap
            }
        }
        buttons: Row {
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            spacing: 10
            DialogButton {
                objectName: "quitOk"
                text: qsTr("OK")
                focusMarked: quitDialog.activeFocus
                onClicked: quitDialog.accept()
            }
            DialogButton { text: qsTr("Cancel"); onClicked: quitDialog.reject() }
        }
        onAccepted: mainWindow.quitApp()
    }

    // --- placement ---------------------------------------------------------------

    states: State {
        name: "first"
        PropertyChanges { target: usernameLabel; x: (page.width - username.width) / 2; opacity: 1 }
        PropertyChanges { target: username; x: (page.width - username.width) / 2; opacity: 1 }
        PropertyChanges { target: passwordLabel; x: (page.width - username.width) / 2; opacity: 1 }
        PropertyChanges { target: password; x: (page.width - username.width) / 2; opacity: 1 }
        PropertyChanges { target: autologin; x: (page.width - loginbutton.width) / 2; opacity: 1 }
        PropertyChanges { target: savepassword; x: (page.width - loginbutton.width) / 2; opacity: 1 }
        PropertyChanges { target: sipencrypt; x: (page.width - loginbutton.width) / 2; opacity: 1 }
        PropertyChanges { target: loginbutton; x: (page.width - loginbutton.width) / 2; opacity: 1 }
        PropertyChanges { target: registerIcon; x: 25; opacity: 1 }
        PropertyChanges { target: forgetIcon; x: 25; opacity: 1 }
        StateChangeScript { script: username.forceActiveFocus() }
    }

    transitions: Transition {
        NumberAnimation { properties: "x,y,opacity"; duration: 500; easing.type: Easing.InOutQuad }
    }
}
