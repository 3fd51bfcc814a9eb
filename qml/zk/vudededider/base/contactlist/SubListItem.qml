import QtQuick 2.15
import ".."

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

    // The name and, 16 px lower, the number sit above the buttons' line, so
    // the buttons never cover the number, which keeps the row's width.
    Text {
        id: nameText
        objectName: "nameText"
        x: 28 + avatarImage.width
        y: numberText.y - 16
        width: Math.max(0, row.width - 10 - x)
        elide: Text.ElideRight
        font.pixelSize: 13
        textFormat: Text.PlainText
        text: row.name
    }
    NumberText {
        id: numberText
        objectName: "numberText"
        x: nameText.x
        y: buttons.y - height
        room: row.width - 10 - x
        font.pixelSize: 13
        text: row.number
    }

    Row {
        id: buttons
        objectName: "contactButtons"
        x: row.width - width - 10
        y: 35
        spacing: 3
        // Faded rather than hidden: a hidden button stops reporting the
        // pointer on it, which would feed back into `hovered`.
        opacity: row.hovered || row.activeFocus ? 1 : 0
        RowButton { id: callButton; objectName: "callButton"; iconKey: "dial"; onActivated: row.callClicked() }
        RowButton { id: smsButton; objectName: "smsButton"; iconKey: "smallsms" }
        RowButton { id: deleteButton; objectName: "deleteButton"; iconKey: "delete"; onActivated: row.deleteClicked() }
        RowButton { id: editButton; objectName: "editButton"; iconKey: "editcontact"; onActivated: row.editClicked() }
    }
}
