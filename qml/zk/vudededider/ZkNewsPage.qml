import QtQuick 2.15
import QtQuick.XmlListModel 2.15
import "base"
import "base/newslist"
import "base/javascripts/framework.js" as Support

// RSS feeds of a news site: categories at the left, items at the right.
ZkLoggedInPage {
    id: newsPage
    objectName: "newsPage"
    navBarVisible: true
    pagestackbgVisible: true
    clip: true

    property string currentFeed
    property alias feedModel: feedItems
    property alias categoryList: categories
    property alias itemList: items

    function firstFeed() {
        var model = categories.mainModel;
        if (model.count === 0 || model.get(0).attributes.count === 0)
            return "";
        return model.get(0).attributes.get(0).feed;
    }

    Component.onCompleted: {
        if (currentFeed === "")
            currentFeed = firstFeed();
        loadFeed();
    }
    Component.onDestruction: {
        if (feedRequest)
            feedRequest.cancel();
    }
    onCurrentFeedChanged: loadFeed()

    // The feed is fetched by the script library, as every answer from
    // outside is, with its size limit and time-out; the model only reads it.
    // feedState: "loading", "loaded" or "failed" (empty before the first).
    property var feedRequest: null
    property string feedState: ""
    function loadFeed() {
        if (feedRequest)
            feedRequest.cancel();
        feedRequest = null;
        feedItems.xml = "";
        if (currentFeed === "")
            return;
        feedState = "loading";
        feedRequest = Support.fetchFeed(currentFeed, function (text) {
            feedRequest = null;
            feedItems.xml = text;
            feedState = "loaded";
        }, function () {
            feedRequest = null;
            feedState = "failed";
        });
    }

    XmlListModel {
        id: feedItems
        query: "/rss/channel/item"
        XmlRole { name: "title"; query: "title/string()" }
        XmlRole { name: "link"; query: "link/string()" }
        XmlRole { name: "description"; query: "description/string()" }
        XmlRole { name: "pubDate"; query: "pubDate/string()" }
    }

    Row {
        anchors.fill: parent

        Rectangle {
            width: 120
            height: parent.height
            color: "#efefef"
            clip: true
            AccordionList {
                id: categories
                objectName: "categoryList"
                anchors.fill: parent
                onItemClicked: newsPage.currentFeed = feed
            }
        }

        ListView {
            id: items
            objectName: "newsItems"
            width: newsPage.width - 120
            height: parent.height
            clip: true
            model: feedItems
            delegate: NewsDelegate {}
        }
    }

    ScrollBar {
        anchors.right: parent.right
        width: 8
        height: parent.height
        scrollArea: items
    }
}
