import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// The latest calls, opened from the shell's missed-calls button.
ModalFog {
    id: missedCallDialog
    objectName: "missedCallDialog"

    property int missedCallCount: 0
    property alias model: missedListModel

    ListModel { id: missedListModel }

    function fill() {
        missedListModel.clear();
        var rs = Support.getLastNCallLog(missedCallCount);
        var rows = [];
        for (var i = 0; i < rs.rows.length; ++i)
            rows.push(Support.callLogListRow(rs.rows.item(i)));
        if (rows.length)
            missedListModel.append(rows);
    }

    function ignoreAll() {
        window.missedCallNum = 0;
        missedListModel.clear();
        hide();
    }

    onShowCalled: fill()

    Item {
        width: missedCallDialog.width
        height: missedCallDialog.height

        BorderImage {
            anchors.fill: parent
            source: style.icon("menu-background")
            border { left: 10; top: 10; right: 10; bottom: 10 }
        }

        ListView {
            id: missedList
            objectName: "missedList"
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: parent.bottom }
            anchors.margins: 5
            anchors.bottomMargin: 43
            spacing: 5
            clip: true
            model: missedListModel
            delegate: MissedCallItem {
                onCallButtonClicked: missedCallDialog.hide()
            }
        }
        ScrollIndicator { target: missedList }

        Button {
            id: ignoreButton
            objectName: "ignoreAllButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            text: qsTr("Ignore All")
            onClicked: missedCallDialog.ignoreAll()
        }
    }
}
