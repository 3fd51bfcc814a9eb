import QtQuick 2.15
import "../javascripts/framework.js" as Support

// News categories, each opening to its feeds.
ListView {
    id: accordion
    clip: true

    property alias mainModel: categories
    property string pickedFeed

    signal itemClicked(string itemTitle, string subItemTitle, string feed)

    function reloadModel() {
        Support.initNewsFeed();
        Support.fillNewsFeedModel(categories);
    }

    model: AccordionListModel { id: categories }
    Component.onCompleted: reloadModel()

    delegate: Column {
        id: category
        width: accordion.width
        property bool expanded: false
        property int categoryIndex: index
        property string title: itemTitle

        ListItem {
            width: category.width
            height: 64
            text: itemTitle
            fontName: "Helvetica"
            fontSize: 12
            fontBold: true
            fontColor: "black"
            onClicked: category.expanded = !category.expanded

            Image {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height * 0.3
                width: height
                fillMode: Image.PreserveAspectFit
                source: style.icon("arrow")
                rotation: category.expanded ? 90 : 0
            }
        }

        Item {
            width: category.width
            height: category.expanded ? attributes.count * 64 : 0
            clip: true
            Behavior on height {
                SequentialAnimation {
                    NumberAnimation { duration: 100; easing.type: Easing.InOutQuad }
                    ScriptAction { script: accordion.positionViewAtIndex(category.categoryIndex, ListView.Contain) }
                }
            }
            Column {
                width: parent.width
                Repeater {
                    model: attributes
                    delegate: ListItem {
                        width: category.width
                        height: 64
                        text: subItemTitle
                        fontName: "Helvetica"
                        fontSize: 11
                        textIndent: 20
                        picked: accordion.pickedFeed === feed
                        onClicked: {
                            accordion.pickedFeed = feed;
                            accordion.itemClicked(category.title, subItemTitle, feed);
                        }
                    }
                }
            }
        }
    }
}
