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

    function post(action, model, item) {
        loader.sendMessage({ action: action, model: model, item: item });
    }

    // Many rows in one message, which the worker takes in with one
    // synchronisation of the model.
    function postBatch(action, model, items) {
        if (items.length > 0)
            loader.sendMessage({ action: action, model: model, items: items });
    }

    // The list rows of `rs` for each of the four models, in their order.
    function splitByModel(rs) {
        var split = { all: [], own: [[], [], []] };
        for (var i = 0; i < rs.rows.length; ++i) {
            var row = Support.callLogListRow(rs.rows.item(i));
            split.all.push(row);
            var d = row.direction;
            if (d >= 1 && d <= 3)
                split.own[d - 1].push(row);
        }
        return split;
    }

    function postSplit(action, split) {
        postBatch(action, allCallLogModel, split.all);
        postBatch(action, dialedCallLogModel, split.own[0]);
        postBatch(action, receivedCallLogModel, split.own[1]);
        postBatch(action, missedCallLogModel, split.own[2]);
    }

    function removeEverywhere(calllogid) {
        removeAllEverywhere([calllogid]);
    }

    function reloadModel() {
        var rs = Support.getAllCallLogRs();
        var models = [allCallLogModel, dialedCallLogModel, receivedCallLogModel, missedCallLogModel];
        for (var m = 0; m < models.length; ++m) {
            // Emptied on this side too, in one step: the worker's
            // synchronisation tells the lists of each row that leaves on
            // its own, which costs a long log many times what filling
            // costs. What the worker keeps it brings back.
            models[m].clear();
            post("cleamodel", models[m], null);
        }
        postSplit("appendmodel", splitByModel(rs));
    }

    // By id: this copy of a model may lag behind the worker's by the
    // messages still on their way, and the worker's copy decides.
    function removeAllEverywhere(calllogids) {
        var models = [allCallLogModel, dialedCallLogModel, receivedCallLogModel, missedCallLogModel];
        for (var m = 0; m < models.length; ++m)
            postBatch("removemodel", models[m], calllogids);
    }

    function followNewRows() {
        // More rows going than staying (an inherited log): the lists are
        // filled afresh, which costs what the rows that stay cost; removing
        // or even reading the rows that go would cost more.
        if (Support.countOldCallLogs() > Support.rowCap) {
            Support.deleteOldCallLogs();
            reloadModel();
            return;
        }
        var old = Support.selectOldCallLogs();
        if (old) {
            var ids = [];
            for (var i = 0; i < old.rows.length; ++i)
                ids.push(old.rows.item(i).id);
            removeAllEverywhere(ids);
        }
        Support.deleteOldCallLogs();
        postSplit("insertmodel", splitByModel(Support.getLastCallLog()));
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
