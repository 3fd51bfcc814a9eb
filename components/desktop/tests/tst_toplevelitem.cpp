// The top-level item helper in a real Qt Quick window: it moves into the
// outermost item, follows its anchor and keeps inside horizontally.
#include "toplevelitemhelper.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

// The anchor sits at scene (60, 60), 100 x 30; the scene is 400 x 300.
static const char kScene[] = R"(
import QtQuick 2.15
import Qt.labs.Mx 1.0
Item {
    width: 400; height: 300
    Rectangle { z: 7; width: 10; height: 10 }
    Item {
        objectName: "outer"; x: 50; y: 40; width: 200; height: 100
        Rectangle { z: 3; width: 10; height: 10 }
        Item {
            objectName: "anchor"; x: 10; y: 20; width: 100; height: 30
            Rectangle { z: 5.7; width: 10; height: 10 }
            TopLevelItemHelper {
                objectName: "tl"; keepInside: %1
                Rectangle { objectName: "content"; width: 20; height: 20 }
            }
        }
    }
    Item { objectName: "elsewhere"; x: 300; y: 200 }
}
)";

class CallCounter : public QObject
{
public:
    int calls = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

class TestTopLevelItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void movesToTheRootAndFollows();
    void repeatedMovesUpdateOnce();
    void followsVisibilityAndOpacity();
    void keepInside_data();
    void keepInside();
    void keepInsideBeforeSetUp();
    void rotationWarns();
    void followsNewAncestors();
    void overlayOfTheRootCoversIt();

private:
    void load(bool keepInside);
    QQuickItem *item(const char *name) const
    {
        return view->rootObject()->findChild<QQuickItem *>(QLatin1String(name));
    }
    QRectF sceneRect(QQuickItem *i) const
    {
        return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    }

    QTemporaryDir dir;
    QQuickView *view = nullptr;
    QMxTopLevelItem *tl = nullptr;
};

void TestTopLevelItem::initTestCase()
{
    qmlRegisterType<QMxTopLevelItem>("Qt.labs.Mx", 1, 0, "TopLevelItemHelper");
}

void TestTopLevelItem::load(bool keepInside)
{
    const QString path = dir.filePath(keepInside ? "inside.qml" : "plain.qml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QString::fromLatin1(kScene).arg(keepInside ? "true" : "false").toUtf8());
    f.close();
    delete view;
    view = new QQuickView;
    view->setSource(QUrl::fromLocalFile(path));
    QVERIFY(view->rootObject());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    tl = view->rootObject()->findChild<QMxTopLevelItem *>("tl");
    QVERIFY(tl);
    QTRY_COMPARE(tl->parentItem(), view->rootObject());
}

void TestTopLevelItem::init()
{
    load(false);
}

void TestTopLevelItem::cleanup()
{
    delete view;
    view = nullptr;
}

void TestTopLevelItem::movesToTheRootAndFollows()
{
    // Raised above its siblings in the outermost item: the QML root object,
    // whose highest child stands at z 7.
    QCOMPARE(tl->z(), 8.0);
    QCOMPARE(tl->x(), 0.0);
    QCOMPARE(sceneRect(tl), QRectF(60, 60, 100, 30));
    QQuickItem *content = item("content");
    QVERIFY(content);
    QCOMPARE(content->parentItem(), tl);
    QCOMPARE(content->mapToScene(QPointF(0, 0)), QPointF(60, 60));

    QQuickItem *anchor = item("anchor");
    anchor->setWidth(140);
    anchor->setHeight(44);
    QCOMPARE(tl->width(), 140.0);
    QCOMPARE(tl->height(), 44.0);
    item("outer")->setScale(2); // scaled about its centre (150, 90)
    QTRY_COMPARE(sceneRect(tl), QRectF(-30, 30, 280, 88));
    QCOMPARE(tl->x(), 0.0);
}

void TestTopLevelItem::repeatedMovesUpdateOnce()
{
    // The queued updates land on the private part, which owns the matrix
    // that stands for the item's transform.
    QQmlListProperty<QQuickTransform> transforms = tl->transform();
    QCOMPARE(transforms.count(&transforms), 1);
    QObject *d = transforms.at(&transforms, 0)->parent();
    QVERIFY(d);
    CallCounter counter;
    d->installEventFilter(&counter);
    QQuickItem *outer = item("outer");
    for (int i = 1; i <= 5; ++i)
        outer->setX(50 + 10 * i);
    QTRY_COMPARE(sceneRect(tl).topLeft(), QPointF(110, 60));
    QCoreApplication::processEvents();
    QCOMPARE(counter.calls, 1);
}

void TestTopLevelItem::followsVisibilityAndOpacity()
{
    QQuickItem *outer = item("outer");
    outer->setVisible(false);
    QVERIFY(!tl->isVisible());
    outer->setVisible(true);
    QVERIFY(tl->isVisible());
    outer->setOpacity(0.5);
    item("anchor")->setOpacity(0.5);
    QCOMPARE(tl->opacity(), 0.25);
    outer->setOpacity(0);
    QCOMPARE(tl->opacity(), 0.0);
}

void TestTopLevelItem::keepInside_data()
{
    QTest::addColumn<qreal>("anchorX");
    QTest::addColumn<qreal>("anchorWidth");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QRectF>("onScene");

    // The outer item is at scene x 50.
    QTest::newRow("inside stays") << 10.0 << 100.0 << 0.0 << 100.0 << QRectF(60, 60, 100, 30);
    QTest::newRow("30 out on the left")
        << -80.0 << 100.0 << 30.0 << 100.0 << QRectF(0, 60, 100, 30);
    QTest::newRow("30 out on the right")
        << 280.0 << 100.0 << -30.0 << 100.0 << QRectF(300, 60, 100, 30);
    QTest::newRow("wider than the root")
        << 10.0 << 500.0 << -60.0 << 400.0 << QRectF(0, 60, 400, 30);
}

void TestTopLevelItem::keepInside()
{
    QFETCH(qreal, anchorX);
    QFETCH(qreal, anchorWidth);
    QFETCH(qreal, x);
    QFETCH(qreal, width);
    QFETCH(QRectF, onScene);

    QSignalSpy changed(tl, &QMxTopLevelItem::keepInsideChanged);
    tl->setKeepInside(true);
    tl->setKeepInside(true);
    QCOMPARE(changed.count(), 1);
    QQuickItem *anchor = item("anchor");
    anchor->setWidth(anchorWidth);
    anchor->setX(anchorX);
    QTRY_COMPARE(tl->x(), x);
    QCOMPARE(tl->width(), width);
    QCOMPARE(sceneRect(tl), onScene);

    tl->setKeepInside(false);
    QCOMPARE(tl->x(), 0.0);
    QCOMPARE(tl->width(), anchorWidth);
}

void TestTopLevelItem::keepInsideBeforeSetUp()
{
    load(true);
    QQuickItem *anchor = item("anchor");
    anchor->setX(-80);
    QTRY_COMPARE(tl->x(), 30.0);
    QCOMPARE(tl->keepInside(), true);
}

void TestTopLevelItem::rotationWarns()
{
    tl->setKeepInside(true);
    QTest::ignoreMessage(
        QtWarningMsg,
        "QMxTopLevelItem: KeepInside feature is not supported together with rotation transforms");
    QQuickItem *anchor = item("anchor");
    anchor->setX(-80);
    anchor->setRotation(30);
    QTRY_COMPARE(tl->rotation(), 0.0); // the rotation travels in the transform
    QTRY_VERIFY(sceneRect(tl).width() > 100.5);
    QCOMPARE(tl->x(), 0.0);
    QCOMPARE(tl->width(), 100.0);
}

void TestTopLevelItem::followsNewAncestors()
{
    QQuickItem *anchor = item("anchor");
    anchor->setParentItem(item("elsewhere"));
    // Cleared and set up again along the new chain on the next turn.
    QTRY_COMPARE(sceneRect(tl), QRectF(310, 220, 100, 30));
    QVERIFY(tl->isVisible());
    item("outer")->setX(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(sceneRect(tl), QRectF(310, 220, 100, 30));
    item("elsewhere")->setY(100);
    QTRY_COMPARE(sceneRect(tl), QRectF(310, 120, 100, 30));
}

// A fog or dialog that the root stacks above everything must also cover the
// lifted item: it lives among the root's children, not above the root.
void TestTopLevelItem::overlayOfTheRootCoversIt()
{
    QQuickItem *content = item("content");
    content->setProperty("color", QColor(Qt::red));
    QTRY_COMPARE(QColor(view->grabWindow().pixel(65, 65)), QColor(Qt::red));
    QQmlComponent fog(view->engine());
    fog.setData("import QtQuick 2.15\nRectangle { z: 100; width: 400; height: 300; color: '#00ff00' }",
                QUrl());
    QScopedPointer<QQuickItem> overlay(qobject_cast<QQuickItem *>(fog.create()));
    QVERIFY(overlay);
    overlay->setParentItem(view->rootObject());
    QTRY_COMPARE(QColor(view->grabWindow().pixel(65, 65)), QColor(Qt::green));
    QVERIFY(tl->isVisible());
}

QTEST_MAIN(TestTopLevelItem)
#include "tst_toplevelitem.moc"
