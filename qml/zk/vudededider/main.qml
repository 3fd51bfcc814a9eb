import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support
import "base/javascripts/outside.js" as Outside
import "base/script/KeyboardHold.js" as Boxes

// Root of the user interface and its session. The view stretches it over
// the main window.
ZkWindow {
    id: window
    width: 260
    height: 570

    property string registerUrl: ""
    property string forgetpwdUrl: ""
    property string homeUrl: ""
    property string personalUrl: ""
    property string currentUser: ""
    property string userShopUrl: ""
    property string buyCreditUrl: ""
    property bool showMobile: false
    property int network: 1
    property string sessionPassword: ""
    property string agentNumber: "1"

    property alias dialTimer: dialTimer
    property alias incomingTimer: incomingTimer

    MeeGoTouchStyle { id: style }

    PageComponent { id: loginPageComponent; pageType: "ZkLoginPage"; pageName: "loginPage"; selfAlias: "zkloginPage" }
    PageComponent { id: dialPageComponent; pageType: "ZkDialPage"; pageName: "dialPage"; selfAlias: "zkDialPage" }
    PageComponent { id: callHistoryPageComponent; pageType: "ZkCallHistoryPage"; pageName: "callHistoryPage" }
    PageComponent { id: contactsPageComponent; pageType: "ZkContactsPage"; pageName: "contactsPage" }
    PageComponent { id: contactEntryComponent; pageType: "ContactEntryView"; pageName: "newContactPage" }
    PageComponent { id: callbackPageComponent; pageType: "ZkCallbackPage"; pageName: "callbackPage" }
    PageComponent { id: smsPageComponent; pageType: "ZkSmsPage"; pageName: "smsPage" }
    PageComponent { id: newsPageComponent; pageType: "ZkNewsPage"; pageName: "newsPage" }
    PageComponent { id: setupPageComponent; pageType: "ZkSetupPage"; pageName: "setupPage" }

    // The incoming-call card over the dial page.
    Component {
        id: blockingCallComponent
        AbstractDialog {
            id: blockingCall
            anchors.fill: parent
            hideOnPress: false
            property alias view: callView
            // The card shows itself in every state but "disconnected"; the
            // overlay follows the card's state, not its visibility, which
            // also falls while the overlay itself is hidden.
            function follow() {
                state = callView.state === "disconnected" ? "hidden" : "shown"
            }
            Component.onCompleted: follow()
            CallItemView {
                id: callView
                anchors.centerIn: parent
                onStateChanged: blockingCall.follow()
            }
        }
    }

    Component.onCompleted: {
        mainWindow.modifyActionStr(qsTr("Minimize"), qsTr("Maximize"), qsTr("Restore"), qsTr("Quit"),
                                   qsTr("Stay On Top"), qsTr("Zorvik Phone"))
        agentNumber = agentNumberOf(mainWindow.getAgentName())
        console.log("agentName:" + agentNumber)
        Support.iniConfigData(false)
        Dialer.app_restart(5060, Support.getConfigValue("capture_dev", "-1"),
                           Support.getConfigValue("playback_dev", "-1"))
        Support.getIpAddress(window)
        Support.loadUrls(agentNumber)
        Support.createAccountTable()
        switchBook(loginPageComponent)
    }

    // "reseller-agent-suffix" names an agent; anything else is agent 1.
    function agentNumberOf(name) {
        if (String(name) === "undefined")
            return "1"
        var parts = String(name).split("-")
        return parts.length > 2 ? parts[parts.length - 2] : "1"
    }

    function currentPageName() {
        return pageStack.currentPage ? pageStack.currentPage.objectName : ""
    }

    function dial(msisdn, direction) {
        if (String(msisdn).trim() === "") {
            showErrorMessage(qsTr("No number specified!"))
            return false
        }
        if (currentPageName() !== "dialPage")
            switchPage("dialPage")
        dialTimer.stop()
        dialTimer.msisdn = msisdn
        dialTimer.callDirection = direction
        dialTimer.start()
        return true
    }

    // The dial page, made current again when the user left it in the
    // meantime; null when there is none.
    function dialPageNow() {
        if (currentPageName() !== "dialPage")
            switchPage("dialPage")
        var page = pageStack.currentPage
        return page && page.objectName === "dialPage" && page.zkDialPage ? page.zkDialPage : null
    }

    function applyContact(targets, number) {
        var rs = getContactByPhoneNumber(number)
        var row = rs && rs.rows.length > 0 ? rs.rows.item(0) : null
        for (var i = 0; i < targets.length; ++i) {
            if (!targets[i])
                continue
            targets[i].callName = row ? row.name : ""
            targets[i].avatarPath = row ? row.memo : "default-avatar"
        }
    }

    Timer {
        id: dialTimer
        interval: 500
        repeat: false
        property string msisdn: ""
        property int callDirection: 1
        onTriggered: {
            if (msisdn.trim() === "")
                return
            var number = msisdn
            var page = window.dialPageNow()
            if (page)
                page.msisdn = number
            if (number.indexOf("456") !== 0 && window.showMobile)
                number = "456" + number
            if (page) {
                page.callNumber = number
                page.callDirection = callDirection
            }
            window.applyContact([page], number)
            Dialer.dial(number, window.network)
        }
    }

    function triggerIncomingCall(incomingNumber) {
        if (currentPageName() !== "dialPage")
            switchPage("dialPage")
        incomingTimer.stop()
        incomingTimer.incomingNumber = incomingNumber
        incomingTimer.held = !takeIncomingCall()
        if (incomingTimer.held)
            console.log("incoming call before the dial page, shown once it exists:", incomingNumber)
        else
            incomingTimer.start()
        return true
    }

    // The call's number, name and direction reach the dial page at once, so
    // that a caller who gives up before the card shows is logged there as a
    // missed call; false while there is no dial page.
    function takeIncomingCall() {
        var page = window.dialPageNow()
        if (!page)
            return false
        page.callNumber = incomingTimer.incomingNumber
        page.callDirection = 3
        if (page.avatarRow)
            page.avatarRow.visible = true
        window.applyContact([page], incomingTimer.incomingNumber)
        return true
    }

    Timer {
        id: incomingTimer
        interval: 500
        repeat: false
        property string incomingNumber: ""
        // The call came while there was no dial page (between registration
        // and the pages after log-in): it waits for the page, or is logged
        // as missed when the caller gives up first.
        property bool held: false
        onTriggered: {
            var page = window.dialPageNow()
            // Ended, or answered from the pad, before its card was up.
            if (!page || page.callDirection !== 3 || page.callNumber !== incomingNumber)
                return
            var loader = pageStack.currentPage.dialingCall
            if (!loader)
                return
            loader.sourceComponent = blockingCallComponent
            var view = loader.item ? loader.item.view : null
            if (view) {
                view.state = "incoming"
                view.callMsisdn = incomingNumber
                window.applyContact([view], incomingNumber)
            }
        }
    }

    Connections {
        target: pageStack
        function onCurrentPageChanged() {
            if (incomingTimer.held && window.currentPageName() === "dialPage" && window.takeIncomingCall()) {
                incomingTimer.held = false
                incomingTimer.start()
            }
            if (window.messageAfterLogIn !== "" && window.currentPageName() === "dialPage") {
                window.showErrorMessage(window.messageAfterLogIn)
                window.messageAfterLogIn = ""
            }
            window.showHeldMessage()
        }
    }

    // A call that ended before it could be shown, logged as the dial page
    // logs a missed call.
    function logMissedCall(number) {
        var who = {}
        applyContact([who], number)
        Support.insertCalllog(who.avatarPath, who.callName, number, 3, new Date().getTime(), 0)
        missedCallNum += 1
        callLogUpdated()
    }

    Connections {
        target: CallManager
        function onInvstateChanged(invstate) {
            if (invstate !== 7 || !incomingTimer.held)
                return
            incomingTimer.stop()
            incomingTimer.held = false
            window.logMissedCall(incomingTimer.incomingNumber)
            window.showHeldMessage()
        }
        function onIncomingCall(path) {
            var number = Outside.callerNumber(path)
            mainWindow.show()
            // Shown is not yet focused: the keys (Return answers) must reach
            // the window without a click first.
            mainWindow.activate()
            mainWindow.flashAnimate()
            window.triggerIncomingCall(number)
        }
        // Told once a run; later, when the pages exist (the engine may start
        // before the first page does).
        function onNoSoundDevice() {
            Qt.callLater(window.showErrorMessage, qsTr("No sound device is available. Calls go on without sound."))
        }
    }

    // The log-in page goes a second after the registration, and its copy of
    // the script library with it: the answers of what its log-in starts
    // (the free days, the account links, a new account's phone book, which
    // takes its time at a company's size) are read by this copy, which
    // lives as long as the window.
    function logIn(username, password, encrypt, textstatusObj, onFailed) {
        Support.login(username, password, encrypt, freedaytooltip, window, textstatusObj, onFailed)
    }

    function downloadPhoneBook(username, password) {
        Support.load(username, password)
    }

    function logout() {
        Support.endSession()
        messageAfterLogIn = ""
        labelTitle.text = ""
        labelCredit.text = ""
        labelPaytype.text = ""
        Dialer.logout()
        setTopMarginVisible(true)
        switchBook(loginPageComponent)
        changeBackground("")
    }

    function showErrorMessage(mesg) {
        if (messageWouldCoverCall()) {
            console.log("message held while a call is under way:", mesg)
            heldMessage = mesg
            return
        }
        var page = pageStack.currentPage
        if (!page || !page.messageDialog)
            return
        page.messageDialog.mesg = mesg
        page.messageDialog.state = "shown"
    }

    // A message that comes while a call rings or goes on, on the dial page in
    // front, waits for the call's end (or for another page in front): over
    // the incoming card it would take the click meant for Answer.
    property string heldMessage: ""

    function messageWouldCoverCall() {
        // A call that rings before the dial page exists shows there first.
        if (incomingTimer.held)
            return true
        var page = pageStack.currentPage
        return !!(page && page.zkDialPage && page.zkDialPage.callUnderWay)
    }

    function showHeldMessage() {
        var page = pageStack.currentPage
        if (heldMessage === "" || messageWouldCoverCall() || !page || !page.messageDialog)
            return
        var mesg = heldMessage
        heldMessage = ""
        // A call that rang and ended before the dial page existed leaves the
        // log-in page current: the message goes on to the dial page.
        showSessionMessage(mesg)
    }

    // The dial page's call began or ended. A message already up there, and
    // any box the user left open, steps aside for the call and comes back
    // after it: over the card a box would take the click meant for Answer
    // (its OK lies where Answer does) and the Return that answers. A box of
    // another page than the one in front then is left unanswered.
    function dialPageCallChanged(page) {
        if (!page.callUnderWay) {
            Boxes.comeBack(pageStack.currentPage)
            showHeldMessage()
            return
        }
        Boxes.standAside()
        var dialog = page.messageDialog
        if (dialog && dialog.state === "shown") {
            console.log("message held while a call is under way:", dialog.mesg)
            heldMessage = dialog.mesg
            dialog.state = "hidden"
        }
    }

    // A message of the logged-in session (the first log-in's phone book)
    // that comes while the log-in page is still up waits for the dial page:
    // the log-in page leaves a second after the registration, and the
    // message would go with it.
    property string messageAfterLogIn: ""

    function showSessionMessage(mesg) {
        if (currentPageName() === "loginPage")
            messageAfterLogIn = mesg
        else
            showErrorMessage(mesg)
    }

    function getContactByPhoneNumber(dialNumber) {
        return Support.getContactByNumber(dialNumber)
    }

    onHomeIconClicked: Outside.openLink(homeUrl, "the home page")
    onLabelTitleClicked: Outside.openLink(personalUrl, "the personal page")
    onBuyCreditClicked: Outside.openLink(buyCreditUrl, "the credit shop")
    onShowMobileClicked: showMobile = !showMobile

    Image {
        id: resizeGrip
        objectName: "resizeGrip"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 10
        source: style.icon("resize-grip")
        MouseArea {
            anchors.fill: parent
            onPositionChanged: if (pressed && window.wm) window.wm.dragPointResize(mouse.x, mouse.y)
            onReleased: if (window.wm) window.wm.resetResize()
        }
        Component.onCompleted: mainWindow.setItemCursor(resizeGrip, "SizeFDiagCursor")
    }
}
