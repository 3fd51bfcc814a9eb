import QtQuick 2.15
import QtQuick.Window 2.15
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
            var name = window.currentPageName()
            if (name === "dialPage")
                window.sessionPagesUp = true
            else if (name === "loginPage")
                window.sessionPagesUp = false
            window.tellNext()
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
            window.tellNext()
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
        // Told once a run, at the device's first use (a key tone, a ring):
        // on its own, while the user goes on typing.
        function onNoSoundDevice() {
            Qt.callLater(window.tell, qsTr("No sound device is available. Calls go on without sound."))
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

    // What the service is asked to do for the user (a message, a call-back,
    // a change of the phone book) is recorded when it answers, also after a
    // log-out has taken away the page that asked: so these run in this
    // copy of the script library, not in the page's, which goes with it.
    function sendSms(toNumber, signedName, content, infoObj) {
        Support.sendSms(toNumber, signedName, content, infoObj)
    }

    function callBack(ownNumber, destinationNumber, obj) {
        Support.callBack(ownNumber, destinationNumber, obj)
    }

    function addContact(addressType, accountId, memo, department, name, deviceType, e164, shorte164, nodeid) {
        return Support.addContact(addressType, accountId, memo, department, name, deviceType, e164, shorte164,
                                  nodeid)
    }

    function updateContact(id, memo, department, name, e164) {
        return Support.updateContact(id, memo, department, name, e164)
    }

    function deleteContact(contactid) {
        Support.deleteContact(contactid)
    }

    function logout() {
        Support.endSession()
        sessionPagesUp = false
        forgetSessionWords()
        labelTitle.text = ""
        labelCredit.text = ""
        labelPaytype.text = ""
        Dialer.logout()
        setTopMarginVisible(true)
        switchBook(loginPageComponent)
        changeBackground("")
    }

    // A message in answer to what the user just did (no number to dial, a
    // log-in that failed): the page's modal message, which holds the
    // keyboard until it is sent away. Over a ringing or running call it
    // would take the click meant for Answer: then it is told after the call.
    function showErrorMessage(mesg) {
        if (messageWouldCoverCall()) {
            tell(mesg)
            return
        }
        var page = pageStack.currentPage
        if (!page || !page.messageDialog)
            return
        page.messageDialog.mesg = mesg
        page.messageDialog.state = "shown"
    }

    function messageWouldCoverCall() {
        // A call that rings before the dial page exists shows there first.
        if (incomingTimer.held)
            return true
        var page = pageStack.currentPage
        return !!(page && page.zkDialPage && page.zkDialPage.callUnderWay)
    }

    // The dial page's call began or ended. A message up there, and any box
    // the user left open, steps aside for the call: over the card a box
    // would take the click meant for Answer (its OK lies where Answer does)
    // and the Return that answers. The boxes come back after the call (a box
    // of another page than the one in front then is left unanswered); the
    // message is told then, as the words that waited for the call's end.
    function dialPageCallChanged(page) {
        if (!page.callUnderWay) {
            Boxes.comeBack(pageStack.currentPage)
            tellNext()
            return
        }
        Boxes.standAside()
        var dialog = page.messageDialog
        if (dialog && dialog.state === "shown") {
            dialog.state = "hidden"
            tell(dialog.mesg)
        }
    }

    // Words the program says on its own, not in answer to what the user just
    // did (no sound device at the first key tone or ring, a phone book that
    // did not come): told one at a time in the notice over the account
    // header, which takes neither the keyboard nor clicks, so that the digits,
    // Return and clicks meant for the pad reach it while a word comes up. A
    // word that comes while a call rings or goes on waits for the call's end;
    // a word of the logged-in session (`session`) waits for the pages after
    // the log-in (the log-in page leaves a second after the registration) and
    // goes with its session at log-out. Each word is told once.
    property var wordsDue: []
    // The word the notice shows; null when none.
    property var wordUp: null
    readonly property string noticeText: wordUp ? wordUp.text : ""
    // How long a word stays up, counted while the window can be seen: one
    // that comes while it is minimised or in the tray waits there.
    property int noticeMs: 7000
    signal wordTold(string text)

    function tell(text, session) {
        var word = { text: String(text), session: !!session }
        if (messageWouldCoverCall())
            console.log("message held while a call is under way:", word.text)
        wordsDue = wordsDue.concat([word])
        tellNext()
    }

    // A word of the logged-in session (the script library's phone book).
    function showSessionMessage(mesg) {
        tell(mesg, true)
    }

    // A session's words wait for the dial page, the last of the pages the
    // log-in puts up; until the log-out, they are told on any page.
    property bool sessionPagesUp: false

    function mayTellNow(word) {
        return !word.session || sessionPagesUp
    }

    function tellNext() {
        if (wordUp !== null || messageWouldCoverCall())
            return
        for (var i = 0; i < wordsDue.length; ++i) {
            if (!mayTellNow(wordsDue[i]))
                continue
            var word = wordsDue[i]
            wordsDue = wordsDue.slice(0, i).concat(wordsDue.slice(i + 1))
            notice.text = Outside.escaped(word.text)
            notice.show()
            wordUp = word
            console.log("told:", word.text)
            wordTold(word.text)
            return
        }
    }

    function forgetSessionWords() {
        wordsDue = wordsDue.filter(function (w) { return !w.session })
        if (wordUp && wordUp.session)
            endWord()
    }

    function endWord() {
        wordUp = null
        notice.hide()
    }

    Timer {
        id: noticeTimer
        interval: window.noticeMs
        running: window.wordUp !== null && window.Window.visibility !== Window.Hidden
                 && window.Window.visibility !== Window.Minimized
        onTriggered: {
            window.endWord()
            window.tellNext()
        }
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
