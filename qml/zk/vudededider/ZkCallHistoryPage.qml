import QtQuick 2.15
import "base"
import "base/javascripts/framework.js" as Support

// The current user's call log in four tabs, filled by a worker script.
ZkLoggedInPage {
    id: callHistoryPage
    objectName: "callHistoryPage"
    navBarVisible: true
    searchButtonVisible: false
    pagestackbgVisible: true

    property alias allModel: allCallLogModel
    property alias dialedModel: dialedCallLogModel
    property alias receivedModel: receivedCallLogModel
    property alias missedModel: missedCallLogModel
    property alias deleteConfirm: deleteBox
    property int pendingDelete: -1

    ListModel { id: allCallLogModel }
    ListModel { id: dialedCallLogModel }
    ListModel { id: receivedCallLogModel }
    ListModel { id: missedCallLogModel }

    WorkerScript {
        id: loader
        source: "base/historydataloader.js"
    }

    // A removal also names the row it means, for the worker to check the
    // index against its own copy of the model.
    function post(action, model, item, calllogid) {
        var message = { action: action, model: model, item: item };
        if (calllogid !== undefined)
            message.calllogid = calllogid;
        loader.sendMessage(message);
    }

    function modelOfDirection(direction) {
        switch (Number(direction)) {
        case 1: return dialedCallLogModel;
        case 2: return receivedCallLogModel;
        case 3: return missedCallLogModel;
        }
        return null;
    }

    function indexOfCallLog(model, calllogid) {
        for (var i = 0; i < model.count; ++i)
            if (model.get(i).calllogid === calllogid)
                return i;
        return -1;
    }

    function removeEverywhere(calllogid) {
        removeAllEverywhere([calllogid]);
    }

    function reloadModel() {
        var rs = Support.getAllCallLogRs();
        post("cleamodel", allCallLogModel, null);
        post("cleamodel", dialedCallLogModel, null);
        post("cleamodel", receivedCallLogModel, null);
        post("cleamodel", missedCallLogModel, null);
        for (var i = 0; i < rs.rows.length; ++i) {
            var row = rs.rows.item(i);
            post("appendmodel", allCallLogModel, row);
            var own = modelOfDirection(row.direction);
            if (own)
                post("appendmodel", own, row);
        }
    }

    // The worker removes by index from the model as it was when the messages
    // were posted; going from the highest index down keeps every later index
    // naming the row it was taken for. A row this copy does not show yet may
    // still be on its way to the worker's (a fill not synchronised back), so
    // its removal goes too, by id alone; the worker's copy decides.
    function removeAllEverywhere(calllogids) {
        var models = [allCallLogModel, dialedCallLogModel, receivedCallLogModel, missedCallLogModel];
        for (var m = 0; m < models.length; ++m) {
            var at = [];
            for (var i = 0; i < calllogids.length; ++i)
                at.push({ index: indexOfCallLog(models[m], calllogids[i]), calllogid: calllogids[i] });
            at.sort(function (a, b) { return b.index - a.index; });
            for (var k = 0; k < at.length; ++k)
                post("removemodel", models[m], at[k].index, at[k].calllogid);
        }
    }

    function followNewRows() {
        var old = Support.selectOldCallLogs();
        if (old) {
            var ids = [];
            for (var i = 0; i < old.rows.length; ++i)
                ids.push(old.rows.item(i).id);
            removeAllEverywhere(ids);
        }
        Support.deleteOldCallLogs();
        var rs = Support.getLastCallLog();
        for (var j = 0; j < rs.rows.length; ++j) {
            var row = rs.rows.item(j);
            post("insertmodel", allCallLogModel, row);
            var own = modelOfDirection(row.direction);
            if (own)
                post("insertmodel", own, row);
        }
    }

    function askDelete(calllogid) {
        pendingDelete = calllogid;
        deleteBox.show();
    }

    onCallLogUpdated: followNewRows()
    Component.onCompleted: reloadModel()

    component HistoryTab: Item {
        id: tab
        property string iconsource
        property string title
        property alias model: list.model
        property alias view: list
        clip: true

        ListView {
            id: list
            width: parent.width
            height: parent.height
            x: tab.width
            opacity: 0
            spacing: 5
            clip: true
            delegate: CallHistoryItem {
                onItemRemoved: callHistoryPage.askDelete(calllogid)
            }
        }
        ScrollIndicator { target: list }

        states: State {
            name: "show"
            PropertyChanges { target: list; x: 0; opacity: 1 }
        }
        transitions: Transition {
            to: "show"
            NumberAnimation { properties: "x,opacity"; duration: 200; easing.type: Easing.InOutQuad }
        }
    }

    TabWidget {
        id: tabs
        objectName: "historyTabs"
        anchors.fill: parent

        HistoryTab {
            objectName: "allTab"
            iconsource: "icon-m-telephony-call-combine"
            title: qsTr("All") + "(" + allCallLogModel.count + ")"
            model: allCallLogModel
        }
        HistoryTab {
            objectName: "dialedTab"
            iconsource: "icon-m-telephony-call-initiated"
            title: qsTr("Dialed") + "(" + dialedCallLogModel.count + ")"
            model: dialedCallLogModel
        }
        HistoryTab {
            objectName: "receivedTab"
            iconsource: "icon-m-telephony-call-received"
            title: qsTr("Received") + "(" + receivedCallLogModel.count + ")"
            model: receivedCallLogModel
        }
        HistoryTab {
            objectName: "missedTab"
            iconsource: "icon-m-telephony-call-missed"
            title: qsTr("Missed") + "(" + missedCallLogModel.count + ")"
            model: missedCallLogModel
        }
    }

    ModalMessageBox {
        id: deleteBox
        objectName: "deleteConfirm"
        title: qsTr("Delete Confirm")
        text: qsTr("Delete the selected item?")
        fogClickable: true
        onAccepted: {
            var id = callHistoryPage.pendingDelete;
            callHistoryPage.pendingDelete = -1;
            if (id < 0)
                return;
            callHistoryPage.removeEverywhere(id);
            Support.deleteCallLogById(id);
        }
        onRejected: callHistoryPage.pendingDelete = -1
    }
}
