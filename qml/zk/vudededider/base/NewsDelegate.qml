import QtQuick 2.15
import "javascripts/outside.js" as Outside

// One item of a news feed.
Item {
    id: newsItem
    width: ListView.view ? ListView.view.width : 400
    height: column.height + 40

    Column {
        id: column
        x: 20
        y: 20
        width: newsItem.width - 40
        spacing: 4

        Text {
            width: parent.width
            font.family: "Helvetica"
            font.pointSize: 16
            font.bold: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: title.trim()
        }
        Text {
            width: parent.width
            font.family: "Helvetica"
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: pubDate
        }
        Text {
            width: parent.width
            font.family: "Helvetica"
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: Outside.markupAsText(description)
        }
        Text {
            id: viewLink
            objectName: "viewLink"
            font.family: "Helvetica"
            textFormat: Text.RichText
            text: "<a href='#'>" + qsTr("View") + "</a>"
            onLinkActivated: newsItem.openLink()
            Component.onCompleted: mainWindow.setItemCursor(viewLink, "PointingHandCursor")
        }
    }

    function openLink() {
        var target = link.trim();
        if (target !== "")
            Outside.openLink(target, "a news item");
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#cccccc"
    }
}
