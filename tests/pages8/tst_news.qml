import QtQuick 2.15
import QtQuick.XmlListModel 2.15
import QtTest 1.2
import "helpers.js" as H

// Feeds come from the loopback feed server that with_fakes.py starts.
TestCase {
    id: tc
    name: "News"
    when: windowShown
    width: 800
    height: 570

    TestShell { id: window; stack: pageStack }
    TestStyle { id: style }
    Item { id: pageStack; property Item currentPage: null }

    property var page: null

    function init() {
        // Seeds are written with the feed host of this run.
        H.clear("newsfeed");
        var c = Qt.createComponent(Qt.resolvedUrl("../../qml/zk/vudededider/ZkNewsPage.qml"));
        verify(c.status === Component.Ready, c.errorString());
        page = c.createObject(window, { width: 800, height: 570 });
        verify(page !== null);
    }

    function cleanup() {
        page.destroy();
        page = null;
    }

    function categories() {
        var m = page.categoryList.mainModel;
        var out = [];
        for (var i = 0; i < m.count; ++i)
            out.push([m.get(i).itemTitle, m.get(i).attributes.count]);
        return out;
    }

    function loaded(path) {
        tryVerify(function () {
            return page.feedState === "loaded" && page.feedModel.status === XmlListModel.Ready
                && page.currentFeed.endsWith(path);
        }, 20000);
    }

    function test_seeded_categories_and_default_feed() {
        compare(categories(), [["新闻中心", 10], ["体育新闻", 18], ["博客频道", 22], ["科技新闻", 12]]);
        compare(page.categoryList.mainModel.get(0).attributes.get(0).subItemTitle, "新闻要闻");
        verify(page.currentFeed.indexOf("://") < 0);
        loaded("/rss/1/01.xml");
        compare(H.column(page.feedModel, "title").map(function (t) { return t.trim(); }),
                ["Headline 1-01-A", "Headline 1-01-B"]);
        compare(page.feedModel.get(0).link.trim(), "http://127.0.0.1:9/article/101-a");
        compare(page.feedModel.get(1).link, "");
        compare(page.feedModel.get(0).pubDate, "Mon, 14 Dec 2026 08:00:00 +0800");
        // Every item offers its link, also one without an address. The
        // list makes its rows at its next layout, after its count is known.
        tryCompare(page.itemList, "count", 2, 5000);
        function links() {
            var out = [];
            var kids = page.itemList.contentItem.children;
            for (var i = 0; i < kids.length; ++i) {
                var link = H.findChild(kids[i], "viewLink");
                if (link)
                    out.push(link);
            }
            return out;
        }
        tryVerify(function () { return links().length === 2; }, 5000, "the rows with their links");
        links().forEach(function (link) { verify(link.text.indexOf("View") >= 0, link.text); });
    }

    function test_picking_a_feed_replaces_the_items() {
        loaded("/rss/1/01.xml");
        var feed = page.categoryList.mainModel.get(1).attributes.get(0);
        page.categoryList.itemClicked("体育新闻", feed.subItemTitle, feed.feed);
        loaded("/rss/2/01.xml");
        compare(H.column(page.feedModel, "title").map(function (t) { return t.trim(); }),
                ["Headline 2-01-A", "Headline 2-01-B"]);
    }

    function test_unreachable_feed_leaves_the_list_empty() {
        loaded("/rss/1/01.xml");
        // The server has no such file.
        var feed = page.categoryList.mainModel.get(2).attributes.get(0);
        page.categoryList.itemClicked("博客频道", feed.subItemTitle, feed.feed);
        tryCompare(page, "feedState", "failed", 20000);
        compare(page.feedModel.count, 0);
        compare(page.itemList.count, 0);
    }
}
