import QtQuick 2.15
import Qt.labs.Mx 1.0
import Qt.labs.particle 1.0
import "javascripts/framework.js" as Support

// The shell window: frame, title bar, account header, page area,
// navigation bar and tool bar, with the session's page functions.
Item {
    id: root
    objectName: "window"

    property int missedCallNum: 0
    property bool navBarVisible: false
    property bool pagestackbgVisible: false
    property alias currentPage: pagestack.currentPage
    property alias pageStack: pagestack
    property alias wm: windowModel
    property alias labelTitle: labelTitle
    property alias labelCredit: labelCredit
    property alias labelPaytype: labelPaytype
    property alias labelProvince: labelProvince
    property alias showMobileBtn: showMobileBtn
    property alias encryptBtn: encryptBtn
    property alias labelTitleText: labelTitle.text
    property alias labelPaytypeText: labelPaytype.text
    property alias freedaytooltip: freedayBtn
    property alias titleBar: headerBar
    property alias background: bgImage
    property alias themeDialog: themeDialog
    property alias missedCallDialog: missedCallDialogHolder
    property alias pageMenu: pageMenu
    property alias notice: notice
    property int currentIndex: 0
    property int selectedIndex: 0
    property bool isNewsPage: false
    property bool fastPageSwitch: false
    property bool customActionMenu: false
    property bool actionMenuPresent: false
    property bool searchButtonVisible: false
    property string lockOrientationIn: "noLock"
    property int topDecorationHeight: 0
    property int barsHeight: 0
    property alias actionMenuModel: actionMenu.model
    property alias actionMenuPayload: actionMenu.payload
    property alias actionMenuTitle: pageMenu.title
    property alias actionMenuHighlightSelection: actionMenu.highlightSelectedItem
    property alias actionMenuSelectedIndex: actionMenu.selectedIndex
    property alias actionMenu: actionMenu
    readonly property bool topMarginVisible: logoAndText.visible
    // Answers to web requests made before a log-out are dropped by the
    // script library when this has moved on.
    property int sessionEpoch: 0
    // Web requests of this tree still waiting for their answers.
    property var pendingRequests: []

    signal callLogUpdated()
    signal smsMessagesUpdated()
    signal actionMenuTriggered(variant selectedItem)
    signal actionMenuIconClicked(int mouseX, int mouseY)
    signal homeIconClicked
    signal labelTitleClicked
    signal buyCreditClicked
    signal showMobileClicked
    signal search(string needle)
    signal searchExtended()
    signal searchRetracted()
    signal searchPopup()
    signal bookMenuTriggered(int index)
    signal windowActiveChanged(bool isActiveWindow)
    signal backButtonPressed(bool backButtonLocked)
    signal orientationChangeAboutToStart(string oldOrientation, string newOrientation)
    signal orientationChangeStarted
    signal orientationChangeFinished(string oldOrientation, string newOrientation)
    signal orientationChanged

    readonly property var navPages: ["dialPage", "contactsPage", "callHistoryPage",
                                     "callbackPage", "smsPage", "newsPage"]

    MeeGoTouchStyle { id: style }
    WindowModel { id: windowModel }

    // Declared like main.qml's pages; nothing opens it.
    PageComponent { id: themeSetupPage; pageType: "ZkThemeSetupPage"; pageName: "setupPage" }
    property alias themeSetupPageComponent: themeSetupPage

    function switchBook(pageComponent) {
        if (pagestack.busy)
            return
        pagestack.clear()
        pagestack.push(pageComponent)
    }

    function switchPage(name) {
        pagestack.switchPage(name)
    }

    function addPage(pageComponent) {
        if (!pagestack.busy || fastPageSwitch)
            pagestack.push(pageComponent)
    }

    function addPageEx(pageComponent) {
        if (!pagestack.busy || fastPageSwitch)
            pagestack.pushInvisible(pageComponent)
    }

    function addPageInvisible(pageComponent) {
        addPageEx(pageComponent)
    }

    function popPage() {
        if (!pagestack.busy || fastPageSwitch)
            pagestack.pop()
    }

    function changeBackground(bgname) {
        bgImage.pendingSource = style.icon(bgname)
        bgSwap.restart()
    }

    function setTopMarginVisible(flag) {
        logoAndText.visible = flag
        accountHeader.opacity = flag ? 0 : 1
    }

    onCurrentPageChanged: {
        if (!currentPage)
            return
        var name = currentPage.objectName
        console.log("current page:", name)
        var index = navPages.indexOf(name)
        if (index < 0)
            return
        currentIndex = index
        selectedIndex = index
        if (name === "newsPage") {
            mainWindow.resizeTo(800, -1)
            isNewsPage = true
        } else if (isNewsPage) {
            mainWindow.normalize()
            isNewsPage = false
        }
    }

    onActionMenuTriggered: pagestack.emitActionMenuTriggered(selectedItem)
    onActionMenuIconClicked: pagestack.emitActionMenuIconClicked(mouseX, mouseY)

    Component.onCompleted: {
        mainWindow.setItemCursor(logo, "PointingHandCursor")
        mainWindow.setItemCursor(labelTitle, "PointingHandCursor")
    }
    Component.onDestruction: Support.abandonRequests(root)
    // The tree outlives the event loop by the engine's shut-down, which may
    // wait seconds for the SIP server: the connections go first.
    Connections {
        target: Qt.application
        function onAboutToQuit() { Support.abandonRequests(root) }
    }

    Connections {
        target: CallManager
        function onRegStateChanged(acc_id) {
            console.log("regStateChanged:", acc_id)
            if (acc_id !== 200)
                return
            Dialer.querycredit()
            var encrypted = Dialer.getEncryptEnable()
            var key = encrypted ? "encrypt" : "decrypt"
            encryptBtn.backgroundImage = style.icon(key)
            encryptBtn.activeImage = style.icon(key)
            encryptBtn.hoverImage = style.icon(key)
            encryptBtn.tooltipText = encrypted ? qsTr("encrypt") : qsTr("decrypt")
            root.setTopMarginVisible(false)
        }
        function onQueryState(text) {
            labelCredit.text = qsTr("Credit:") + text
        }
    }

    // Frame -----------------------------------------------------------------
    Rectangle {
        anchors.fill: parent
        z: -2
        radius: 5
        border.width: 1
        border.color: "#60000000"
        gradient: frameGradient
    }
    Gradient {
        id: frameGradient
        GradientStop { position: 0; color: "#1E6198" }
        GradientStop { position: 0.7; color: "#72C6E2" }
        GradientStop { position: 1; color: "#1E6198" }
    }

    // The inner frame carries the background image as its own layer, so
    // that the content's negative-z layers (pages, backdrop) still draw
    // above it: a negative z only orders them among the content's children.
    Rectangle {
        id: innerFrame
        anchors.centerIn: parent
        width: root.width - 2
        height: root.height - 2
        z: -1
        radius: 5
        border.width: 1
        border.color: "#60FFFFFF"
        gradient: frameGradient

        Item {
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            Image {
                id: bgImage
                objectName: "background"
                property string pendingSource: ""
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                source: style.icon("")
            }
        }
    }

    Item {
        id: content
        objectName: "content"
        anchors.centerIn: parent
        width: root.width - 2
        height: root.height - 2

        SequentialAnimation {
            id: bgSwap
            NumberAnimation { target: bgImage; property: "opacity"; to: 0.8; duration: 300 }
            ScriptAction {
                script: {
                    bgImage.source = bgImage.pendingSource
                    bgImage.opacity = 1
                }
            }
            NumberAnimation { target: bgImage; property: "opacity"; to: 1; duration: 300 }
        }

        ZkTitleBar {
            id: headerBar
            x: 0
            y: 0
            width: content.width
            wm: root.wm
        }

        MouseArea {
            id: topDragStrip
            anchors.top: headerBar.bottom
            width: content.width
            height: 61
            onPositionChanged: if (pressed && root.wm) root.wm.dragPointMove(mouse.x, mouse.y)
            onReleased: if (root.wm) root.wm.resetMove()
        }

        Image {
            id: logoAndText
            anchors.horizontalCenter: topDragStrip.horizontalCenter
            anchors.verticalCenter: topDragStrip.verticalCenter
            anchors.verticalCenterOffset: 20
            source: style.icon("top_logo")
        }

        Item {
            id: accountHeader
            anchors.fill: parent
            opacity: 0
            enabled: opacity > 0

            Rectangle {
                id: logorect
                x: 10
                y: headerBar.height + 10
                width: 41
                height: 41
                radius: 5
                color: "transparent"
                border.width: 1
                border.color: logoHover.containsMouse ? "#42A5CE" : "#60FFFFFF"
                Behavior on border.color { ColorAnimation { duration: 200 } }
                clip: true

                Logo {
                    id: logo
                    objectName: "logo"
                    anchors.fill: parent
                }
                MouseArea {
                    id: logoHover
                    anchors.fill: parent
                    hoverEnabled: true
                    onContainsMouseChanged: logo.state = containsMouse || logo.flipped ? "" : "front"
                    onClicked: root.homeIconClicked()
                }
            }

            Row {
                id: headerButtons
                x: logorect.x
                y: logorect.y + logorect.height + 3
                z: 2
                SubItemButton {
                    id: chargeBtn
                    objectName: "chargeButton"
                    width: 20; height: 20; text: ""
                    backgroundImage: style.icon("charge"); activeImage: style.icon("charge"); hoverImage: style.icon("charge")
                    tooltipText: qsTr("Charge")
                    onClicked: root.buyCreditClicked()
                    Component.onCompleted: mainWindow.setItemCursor(chargeBtn, "PointingHandCursor")
                }
                SubItemButton {
                    id: freedayBtn
                    objectName: "freedayButton"
                    width: 20; height: 20; text: ""
                    backgroundImage: style.icon("freeday"); activeImage: style.icon("freeday"); hoverImage: style.icon("freeday")
                    tooltipText: qsTr("Free Days")
                }
            }

            Row {
                y: headerButtons.y
                z: 2
                anchors.right: parent.right
                anchors.rightMargin: 10
                SubItemButton {
                    id: showMobileBtn
                    objectName: "showMobileButton"
                    property bool isChecked: false
                    width: 20; height: 20; text: ""
                    readonly property string key: isChecked ? "shownumber_enable" : "shownumber_disable"
                    backgroundImage: style.icon(key); activeImage: style.icon(key); hoverImage: style.icon(key)
                    tooltipText: qsTr("Show Mobile")
                    onClicked: {
                        root.showMobileClicked()
                        isChecked = !isChecked
                    }
                }
                Item { width: 5; height: 1 }
                SubItemButton {
                    id: encryptBtn
                    objectName: "encryptButton"
                    width: 20; height: 20; text: ""
                    backgroundImage: style.icon("decrypt"); activeImage: style.icon("decrypt"); hoverImage: style.icon("decrypt")
                    tooltipText: qsTr("decrypt")
                    onClicked: Dialer.setEncryptEnable(!Dialer.getEncryptEnable())
                }
                SubItemButton {
                    id: missedCallsBtn
                    objectName: "missedCallsButton"
                    width: 30; height: 20
                    text: root.missedCallNum !== 0 ? String(root.missedCallNum) : ""
                    backgroundImage: style.icon("mobilephone"); activeImage: style.icon("mobilephone"); hoverImage: style.icon("mobilephone")
                    onClicked: {
                        var count = text === "" ? 0 : parseInt(text, 10)
                        console.log("missed calls:", count)
                        missedCallDialogHolder.showCount(count)
                    }
                }
                SubItemButton {
                    id: skinsBtn
                    objectName: "skinsButton"
                    width: 20; height: 20; text: ""
                    backgroundImage: style.icon("skins"); activeImage: style.icon("skins"); hoverImage: style.icon("skins")
                    onClicked: themeDialog.show()
                }
            }
        }

        Text {
            id: labelTitle
            textFormat: Text.PlainText
            objectName: "labelTitle"
            x: logorect.x + logorect.width + 10
            y: headerBar.height + 8
            z: 2
            color: "white"
            font.pixelSize: 13
            font.bold: true
            MouseArea {
                anchors.fill: parent
                onClicked: root.labelTitleClicked()
            }
        }
        Text {
            id: labelCredit
            textFormat: Text.PlainText
            x: labelTitle.x
            anchors.top: labelTitle.bottom
            anchors.topMargin: 5
            z: 2
            color: "white"
            font.pixelSize: 13
        }
        Text {
            id: labelPaytype
            textFormat: Text.PlainText
            x: labelTitle.x
            anchors.top: labelCredit.bottom
            anchors.topMargin: 2
            z: 2
            color: "white"
            font.pixelSize: 13
        }
        Text {
            id: labelProvince
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.rightMargin: 10
            y: logorect.y + logorect.height - height
            z: 2
            opacity: 0
            color: "white"
            font.pixelSize: 13
        }

        // The words the program says on its own (main.qml tells them): over
        // the account header, clear of the pages, and deaf to the keyboard
        // and the mouse, so that what the user types or clicks meanwhile
        // goes on reaching the page.
        InfoBar {
            id: notice
            objectName: "notice"
            x: 10
            y: headerBar.height + 4
            z: 5
            width: content.width - 20
            enabled: false
            hideOnClick: false
        }

        // Pages ---------------------------------------------------------------
        Item {
            id: pageArea
            y: headerBar.height + logorect.height + 40
            z: -2
            width: content.width
            height: content.height - 25 - 41 - (root.navBarVisible ? 116 : 70)
            Behavior on y { NumberAnimation { duration: 500; easing.type: Easing.OutBounce } }

            PageStack {
                id: pagestack
                focus: true
            }
        }
        Item {
            id: overlayArea
            y: pageArea.y
            height: pageArea.height
            width: content.width
            z: -1
        }
        Rectangle {
            y: pageArea.y
            height: pageArea.height
            width: content.width
            z: -3
            color: "white"
            opacity: root.pagestackbgVisible ? 0.9 : 0
        }

        ChangeThemeDialog {
            id: themeDialog
            y: pageArea.y
            x: (content.width - width) / 2
            width: pageArea.width - 10
            height: 180
        }

        OptionalItem {
            id: missedCallDialogHolder
            typeName: "MissedCallDialog"
            imports: "import \"..\""
            fill: false
            y: pageArea.y
            x: (content.width - width) / 2
            width: pageArea.width - 10
            height: 0
            function showCount(count) {
                if (count <= 0)
                    return
                height = Math.min(5 * 62 + 43, count * 62 + 43)
                if (!item)
                    return
                item.width = width
                item.height = height
                if (item.hasOwnProperty("fogMaskVisible"))
                    item.fogMaskVisible = false
                item.missedCallCount = count
                item.show()
                // Showing lifts the dialog into the window's top layer; it
                // still belongs over the page area, under the header.
                var at = mapToItem(item.parent, 0, 0)
                item.x = at.x
                item.y = at.y
            }
        }

        // Navigation ----------------------------------------------------------
        MouseArea {
            id: bottomDragStrip
            anchors.bottom: toolBarBox.top
            width: content.width
            height: 35
            z: -1
            onPositionChanged: if (pressed && root.wm) root.wm.dragPointMove(mouse.x, mouse.y)
            onReleased: if (root.wm) root.wm.resetMove()
        }

        ListView {
            id: navBar
            objectName: "navBar"
            // Its 40-pixel entries reach 5 pixels into the tool-bar box; they
            // lie above the box's drag area there, so a click on an entry's
            // lower edge still switches the page.
            z: 1
            anchors.bottom: toolBarBox.top
            anchors.horizontalCenter: parent.horizontalCenter
            height: 35
            width: Math.min(6 * 41, contentWidth)
            orientation: ListView.Horizontal
            spacing: 1
            opacity: root.navBarVisible ? 1 : 0
            enabled: root.navBarVisible
            interactive: width >= contentWidth
            currentIndex: root.currentIndex
            onCurrentIndexChanged: root.currentIndex = currentIndex
            model: ListModel {
                ListElement { icon: "dialpad"; page: "dialPage" }
                ListElement { icon: "addressbook"; page: "contactsPage" }
                ListElement { icon: "history"; page: "callHistoryPage" }
                ListElement { icon: "callback"; page: "callbackPage" }
                ListElement { icon: "navsms"; page: "smsPage" }
                ListElement { icon: "news"; page: "newsPage" }
            }
            // Translated texts cannot live in a ListModel.
            readonly property var titles: [qsTr("DialPad"), qsTr("AddressBook"), qsTr("Dial History"),
                                           qsTr("Callback call"), qsTr("Sms"), qsTr("News")]
            delegate: Item {
                id: entry
                width: 40
                height: 40
                readonly property bool lit: navMouse.containsMouse || navMouse.pressed
                                            || ListView.isCurrentItem
                Image {
                    anchors.fill: parent
                    source: style.icon("navitembg")
                    opacity: entry.lit ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
                Image {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    source: style.icon(model.icon)
                    scale: navMouse.pressed ? 0.8 : 1
                    Behavior on scale { NumberAnimation { duration: 100 } }
                }
                Rectangle {
                    visible: navMouse.containsMouse
                    y: -60
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: tipText.width + 8
                    height: tipText.height + 4
                    radius: 3
                    color: "#ffffe1"
                    Text { id: tipText; anchors.centerIn: parent; text: navBar.titles[index]; font.pixelSize: 12 }
                }
                MouseArea {
                    id: navMouse
                    objectName: "nav_" + model.page
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        root.currentIndex = index
                        root.selectedIndex = index
                        root.switchPage(model.page)
                    }
                }
            }
        }

        // Tool bar --------------------------------------------------------------
        Item {
            id: toolBarBox
            anchors.bottom: parent.bottom
            width: content.width
            height: 30
            clip: true

            MouseArea {
                anchors.fill: parent
                onPositionChanged: if (pressed && root.wm) root.wm.dragPointMove(mouse.x, mouse.y)
                onReleased: if (root.wm) root.wm.resetMove()
            }
            BottomToolBar {
                id: toolBar
                anchors.fill: parent
                Component.onCompleted: show()

                IconButton {
                    id: settingsButton
                    objectName: "settingsButton"
                    x: 5
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    hasBackground: false
                    icon: "image://theme/show-settings"
                    iconDown: "image://theme/show-settings-active"
                    onClicked: {
                        root.actionMenuIconClicked(settingsButton.x + settingsButton.width / 2,
                                                   root.topDecorationHeight - settingsButton.height / 10)
                        if (root.customActionMenu)
                            return
                        console.log("page menu:", pageMenu.title)
                        console.log("page menu entries:", actionMenu.model)
                        pageMenu.setPosition(0, pageArea.height + (root.navBarVisible ? 160 : 100))
                        pageMenu.show()
                    }
                }
            }
        }
    }

    // The current page's menu, opened from the tool bar.
    ContextMenu {
        id: pageMenu
        objectName: "pageMenu"
        forceFingerMode: 3
        onVisibleChanged: root.actionMenuPresent = visible
        content: ActionMenu {
            id: actionMenu
            onTriggered: {
                root.actionMenuTriggered(payload[index])
                pageMenu.hide()
            }
        }
    }

    Connections {
        target: pagestack
        function onNewActionMenuModel(actionMenuModel) { actionMenu.model = actionMenuModel }
        function onNewActionMenuPayload(actionMenuPayload) { actionMenu.payload = actionMenuPayload }
        function onNewActionMenuTitle(actionMenuTitle) { pageMenu.title = actionMenuTitle }
    }
}
