import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// One row of the call-history lists; reads the list row's members.
Item {
    id: item
    width: ListView.view ? ListView.view.width : 300
    height: 55
    clip: true

    property bool showDirection: true
    property int buttonsOffset: 150

    readonly property bool buttonsShown: hover.containsMouse || callButton.hovered || smsButton.hovered
                                         || removeButton.hovered
    // While the buttons show, the name ends where they begin, else at the
    // row's end. The number is never cut: it is fitted, smaller where it
    // must be, to the room left of the buttons' place, which in the history
    // row is fixed, so that the pointer does not change it.
    readonly property real textEnd: buttonsShown ? buttons.x - 2 : width - 5
    readonly property real numberRoom: (showDirection ? directionImage.x + directionImage.width + buttonsOffset - 2
                                                      : width - 5 - 20 - buttons.width) - textColumn.x

    signal itemRemoved(int index, int calllogid)
    signal clicked(int index)

    function directionIcon(d) {
        if (d === 1)
            return "icon-m-telephony-call-initiated";
        if (d === 2)
            return "icon-m-telephony-call-received";
        return "icon-m-telephony-call-missed";
    }

    Rectangle {
        id: background
        anchors.fill: parent
        radius: 3
        color: hover.containsMouse ? "#C2E2F7" : (item.ListView.isCurrentItem && item.ListView.view.activeFocus ? "#FDEAA5" : "transparent")
    }

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (item.ListView.view)
                item.ListView.view.currentIndex = index;
            item.clicked(index);
        }
    }

    Image {
        id: directionImage
        visible: item.showDirection
        x: 5
        width: item.showDirection ? 18 : 0
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        fillMode: Image.PreserveAspectFit
        source: style.icon(item.directionIcon(direction))
    }

    Image {
        id: avatarImage
        anchors.left: directionImage.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        width: 25
        height: 25
        source: avatar ? style.icon(avatar) : ""
    }

    Column {
        id: textColumn
        anchors.left: avatarImage.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "contactText"
            width: Math.min(implicitWidth, item.textEnd - textColumn.x)
            font.pixelSize: 12
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: contact !== "" ? contact : qsTr("(Unknow)")
        }
        NumberText {
            id: numberText
            objectName: "numberText"
            room: item.numberRoom
            font.pixelSize: 12
            text: number
        }
        Row {
            spacing: 10
            Text { objectName: "dateText"; font.pixelSize: 12; text: Support.shownDate(calldate, true) }
            Text { font.pixelSize: 12; text: Support.friendlyDuration(duration) }
        }
    }

    Row {
        id: buttons
        objectName: "rowButtons"
        spacing: 3
        // Faded rather than hidden: a hidden button stops reporting the
        // pointer on it, which would feed back into this very binding.
        opacity: item.buttonsShown ? 1 : 0
        x: item.showDirection ? directionImage.x + directionImage.width + item.buttonsOffset
                              : textColumn.x + numberText.contentWidth + 20
        anchors.verticalCenter: parent.verticalCenter
        RowButton {
            id: callButton
            objectName: "callButton"
            iconKey: "dial"
            onActivated: item.callClicked()
        }
        RowButton {
            id: smsButton
            objectName: "smsButton"
            iconKey: "smallsms"
        }
        RowButton {
            id: removeButton
            objectName: "removeButton"
            iconKey: "edit-clear"
            imageSize: 24
            visible: item.showDirection
            onActivated: item.itemRemoved(index, calllogid)
        }
    }

    // Overridden by the missed-calls row, which also closes its dialog.
    function callClicked() {
        window.dial(number, 1);
    }

    ListView.onAdd: SequentialAnimation {
        PropertyAction { target: item; property: "height"; value: 0 }
        NumberAnimation { target: item; property: "height"; to: 55; duration: 250; easing.type: Easing.InOutQuad }
    }
    ListView.onRemove: SequentialAnimation {
        PropertyAction { target: item; property: "ListView.delayRemove"; value: true }
        NumberAnimation { target: item; property: "height"; to: 0; duration: 250; easing.type: Easing.InOutQuad }
        PropertyAction { target: item; property: "ListView.delayRemove"; value: false }
    }
}
