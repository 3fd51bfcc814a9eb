import QtQuick 2.15

// One contact of a group, with its call, SMS, delete and edit buttons.
FocusScope {
    id: row
    height: 58

    property int contactId
    property string name
    property string number
    property string avatarKey

    signal callClicked()
    signal deleteClicked()
    signal editClicked()

    component RowButton: Rectangle {
        id: button
        property string iconKey
        readonly property alias hovered: press.containsMouse
        signal activated()
        width: 20
        height: 20
        radius: 3
        color: press.pressed ? "#AC8E50" : (press.containsMouse ? "#FFE8B6" : "transparent")
        Image {
            anchors.centerIn: parent
            width: 16
            height: 16
            source: style.icon(button.iconKey)
        }
        MouseArea {
            id: press
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.activated()
        }
    }

    readonly property bool hovered: area.containsMouse || callButton.hovered || smsButton.hovered
                                    || deleteButton.hovered || editButton.hovered

    Rectangle {
        anchors.fill: parent
        color: area.pressed || row.activeFocus ? "#FFE8B6" : (row.hovered ? "#C2E2F7" : "transparent")
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.forceActiveFocus()
    }

    Image {
        id: avatarImage
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        height: row.height * 0.8
        width: height
        source: row.avatarKey !== "" ? style.icon(row.avatarKey) : ""
    }

    Text {
        id: nameText
        x: 28 + avatarImage.width
        y: 10
        font.pixelSize: 13
        text: row.name
    }
    Text {
        x: nameText.x
        y: nameText.y + 16
        font.pixelSize: 13
        text: row.number
    }

    Row {
        objectName: "contactButtons"
        x: row.width - width - 10
        y: 35
        spacing: 3
        visible: row.hovered || row.activeFocus
        RowButton { id: callButton; objectName: "callButton"; iconKey: "dial"; onActivated: row.callClicked() }
        RowButton { id: smsButton; objectName: "smsButton"; iconKey: "smallsms" }
        RowButton { id: deleteButton; objectName: "deleteButton"; iconKey: "delete"; onActivated: row.deleteClicked() }
        RowButton { id: editButton; objectName: "editButton"; iconKey: "editcontact"; onActivated: row.editClicked() }
    }
}
