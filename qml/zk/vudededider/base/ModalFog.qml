import QtQuick 2.15

// A fading layer over the whole window that dims what lies behind and holds
// a surface for a dialog or menu. The root item is the container: it is
// sized by its user, while the fog covers the whole target.
FocusScope {
    id: container

    default property alias modalSurface: surface.data
    property bool autoCenter: false
    property bool fogClickable: true
    property Item targetContainer: null
    property bool fogMaskVisible: true
    property Theme theme: Theme {}

    // Lets the variants move or raise the surface without reaching into it.
    property alias surfaceItem: surface
    property alias topItemHelper: topItem
    readonly property Item fogItem: fog

    signal rejected()
    signal accepted()
    signal showCalled()
    signal fogHideFinished()
    signal closed()

    visible: false
    opacity: 0

    // Up from show() to hide(): the overlay holds the keyboard meanwhile,
    // and gives it back to what had it when it goes.
    property bool __up: false
    KeyboardHold {
        id: keyboard
        active: container.__up
        canStandAside: true
        onAsideChanged: container.visible = !aside && container.__up
        // Out of sight already: it goes as Cancel would have it.
        onLeftUnanswered: {
            container.hide()
            container.rejected()
        }
    }

    // Deaf from the moment it starts to hide: a click while it fades out
    // goes to what lies beneath, as the user sees it, never to a row or a
    // button on its way out. Set apart from __up and after it, so that the
    // keyboard has gone back to what had it before the overlay goes deaf.
    property bool __leaving: false
    enabled: !__leaving

    function show() {
        keyboard.aside = false
        keyboard.noticeFocus()
        showCalled()
        fadeOut.stop()
        container.__leaving = false
        container.visible = true
        fadeIn.start()
        container.__up = true
        container.forceActiveFocus()
        container.z = 0
    }

    function hide() {
        fadeIn.stop()
        fadeOut.start()
        container.__up = false
        container.focus = false
        container.__leaving = true
    }

    // The keys an overlay serves: Escape leaves it as a click on the fog
    // does. Dialogs built on it serve more.
    function handleKey(event) {
        if (event.key === Qt.Key_Escape && container.fogClickable) {
            container.hide()
            container.rejected()
        }
    }
    // No key goes past an overlay to what lies behind it.
    Keys.onPressed: {
        container.handleKey(event)
        event.accepted = true
    }

    function coveredItem() {
        if (targetContainer)
            return targetContainer
        topItem.calcTopParent()
        return topItem.topItem
    }

    // Fog first, container second, so the container lies above its fog.
    // Anchors to the old parent stop acting, so x and y stay as they were.
    property bool __moving: false
    onVisibleChanged: {
        if (__moving)
            return
        var target = coveredItem()
        if (!target)
            return
        __moving = true
        fog.parent = target
        // Already a child there: leave and come back, so it is added last.
        if (container.parent === target)
            container.parent = null
        container.parent = target
        __moving = false
    }

    TopItem { id: topItem }

    NumberAnimation {
        id: fadeIn
        target: container; property: "opacity"; to: 1
        duration: container.theme.dialogAnimationDuration
        easing.type: Easing.Linear
    }

    SequentialAnimation {
        id: fadeOut
        NumberAnimation {
            target: container; property: "opacity"; to: 0
            duration: container.theme.dialogAnimationDuration
            easing.type: Easing.Linear
        }
        ScriptAction {
            script: {
                container.visible = false
                container.fogHideFinished()
                container.closed()
            }
        }
    }

    Item {
        id: fog
        anchors.fill: parent
        visible: container.visible
        // Beside the container, not in it: deaf on its own account.
        enabled: !container.__leaving

        Rectangle {
            anchors.fill: parent
            color: container.theme.dialogFogColor
            opacity: 0.5 * container.opacity
            visible: container.fogMaskVisible
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!container.fogClickable)
                    return
                container.hide()
                container.rejected()
            }
        }
    }

    Item {
        id: surface
        width: container.width
        height: container.height
        x: container.autoCenter && fog.parent ? (fog.width - container.width) / 2 - container.x : 0
        y: container.autoCenter && fog.parent ? (fog.height - container.height) / 2 - container.y : 0
    }
}
