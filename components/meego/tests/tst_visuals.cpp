// Masked item, snapshot, status bar and scroll-decorator sizer in a real
// window: what ends up on screen, and the sizer's arithmetic.
#include "mdeclarativemaskeditem.h"
#include "mdeclarativestatusbar.h"
#include "mscrolldecoratorsizer.h"
#include "msnapshot.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QtQml>
#include <QtTest>

class TestVisuals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sizer_data();
    void sizer();
    void sizerSameValueDoesNothing();
    void statusBar();
    void snapshot();
    void maskedItem_data();
    void maskedItem();
    void maskedItemWarnings();

private:
    QQuickView *show(const QByteArray &qml);
    QScopedPointer<QQuickView> view;
};

void TestVisuals::initTestCase()
{
    qmlRegisterType<MDeclarativeStatusBar>("com.meego", 1, 0, "StatusBarInternal");
    qmlRegisterType<MSnapshot>("com.meego", 1, 0, "Snapshot");
    qmlRegisterType<MDeclarativeMaskedItem>("com.meego", 1, 0, "MaskedItem");
    qmlRegisterType<MScrollDecoratorSizer>("com.meego", 1, 0, "ScrollDecoratorSizerCPP");
}

QQuickView *TestVisuals::show(const QByteArray &qml)
{
    view.reset(new QQuickView);
    QQmlComponent c(view->engine());
    c.setData("import QtQuick 2.15; import com.meego 1.0\n" + qml, QUrl());
    auto *root = qobject_cast<QQuickItem *>(c.create());
    if (!root) {
        qWarning() << c.errorString();
        return nullptr;
    }
    view->setContent(QUrl(), &c, root);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.data(), 10000))
        return nullptr;
    return view.data();
}

void TestVisuals::sizer_data()
{
    QTest::addColumn<double>("maxPosition");
    QTest::addColumn<double>("sizeRatio");
    QTest::addColumn<double>("positionRatio");
    QTest::addColumn<double>("minSize");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("size");
    QTest::newRow("plain") << 200.0 << 0.5 << 0.25 << 0.0 << 50 << 100;
    QTest::newRow("raised to minimum") << 200.0 << 0.25 << 0.5 << 80.0 << 85 << 80;
    QTest::newRow("overshoot before start") << 200.0 << 0.5 << -0.25 << 20.0 << 0 << 20;
    QTest::newRow("overshoot past end") << 200.0 << 0.5 << 0.75 << 0.0 << 150 << 50;
    QTest::newRow("start limited") << 200.0 << 0.5 << 1.0 << 20.0 << 180 << 20;
    QTest::newRow("length from truncated start") << 100.0 << 0.25 << 0.125 << 0.0 << 12 << 25;
}

void TestVisuals::sizer()
{
    QFETCH(double, maxPosition);
    QFETCH(double, sizeRatio);
    QFETCH(double, positionRatio);
    QFETCH(double, minSize);
    MScrollDecoratorSizer s;
    s.setMaxPosition(maxPosition);
    s.setSizeRatio(sizeRatio);
    s.setMinSize(minSize);
    s.setPositionRatio(positionRatio);
    QTEST(s.position(), "position");
    QTEST(s.size(), "size");
}

void TestVisuals::sizerSameValueDoesNothing()
{
    MScrollDecoratorSizer s;
    s.setMaxPosition(200);
    s.setSizeRatio(0.5);
    s.setPositionRatio(0.25);
    QSignalSpy ratio(&s, &MScrollDecoratorSizer::positionRatioChanged);
    QSignalSpy pos(&s, &MScrollDecoratorSizer::positionChanged);
    QSignalSpy size(&s, &MScrollDecoratorSizer::sizeChanged);
    s.setPositionRatio(0.25);
    QCOMPARE(ratio.count() + pos.count() + size.count(), 0);
    s.setPositionRatio(0.5);
    QCOMPARE(ratio.count(), 1);
    QCOMPARE(pos.count(), 1);
    QCOMPARE(size.count(), 0);
    QCOMPARE(s.position(), 100);
}

void TestVisuals::statusBar()
{
    QQuickView *v = show("Rectangle { width: 100; height: 80; color: 'white'\n"
                         "  StatusBarInternal { id: bar; objectName: 'bar'; width: 100 }\n"
                         "  Rectangle { z: 5; y: 10; width: 20; height: 20; color: 'red' } }");
    QVERIFY(v);
    auto *bar = v->rootObject()->findChild<MDeclarativeStatusBar *>("bar");
    QVERIFY(bar);
    QCOMPARE(bar->height(), 36.0);
    QCOMPARE(bar->z(), 1010.0);
    QCOMPARE(bar->orientation(), MDeclarativeScreen::Portrait);
    QSignalSpy orient(bar, &MDeclarativeStatusBar::orientationChanged);
    bar->setOrientation(MDeclarativeScreen::Landscape);
    bar->setOrientation(MDeclarativeScreen::Landscape);
    QCOMPARE(orient.count(), 1);
    const QImage img = v->grabWindow();
    QCOMPARE(img.pixelColor(15, 15), QColor(Qt::black)); // above the red square
    QCOMPARE(img.pixelColor(50, 30), QColor(Qt::black));
    QCOMPARE(img.pixelColor(50, 40), QColor(Qt::white));

    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QVERIFY(bar->isPressed());
    QCOMPARE(v->mouseGrabberItem(), static_cast<QQuickItem *>(bar));
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QVERIFY(!bar->isPressed());
}

void TestVisuals::snapshot()
{
    MSnapshot loose;
    loose.take(); // outside any window: nothing happens
    QVERIFY(loose.image().isNull());
    QCOMPARE(loose.opacity(), 0.0);

    QQuickView *v = show("Rectangle { width: 120; height: 100; color: 'blue'\n"
                         "  Rectangle { width: 30; height: 30; color: 'red' }\n"
                         "  Snapshot { objectName: 'shot'; x: 60; width: 60; height: 50 } }");
    QVERIFY(v);
    auto *shot = v->rootObject()->findChild<MSnapshot *>("shot");
    QVERIFY(shot);
    QCOMPARE(shot->opacity(), 0.0);
    QCOMPARE(v->grabWindow().pixelColor(70, 10), QColor(Qt::blue)); // invisible

    shot->take(); // an empty region renders nothing
    QCOMPARE(shot->image().size(), QSize(60, 50));
    QCOMPARE(shot->image().pixelColor(10, 10).alpha(), 0);

    shot->setSnapshotWidth(40);
    shot->setSnapshotHeight(40);
    shot->take();
    QCOMPARE(shot->image().size(), QSize(60, 50));
    QCOMPARE(shot->image().pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(shot->image().pixelColor(35, 35), QColor(Qt::blue));
    QCOMPARE(shot->image().pixelColor(50, 45).alpha(), 0); // outside the region

    shot->setOpacity(1);
    shot->update();
    QTRY_COMPARE_WITH_TIMEOUT(v->grabWindow().pixelColor(70, 10), QColor(Qt::red), 10000);
    shot->free();
    QVERIFY(shot->image().isNull());
}

namespace
{
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
           qAbs(a.blue() - b.blue()) <= 2;
}
QString colours(const QColor &seen, const QColor &wanted)
{
    return QStringLiteral("seen %1, wanted %2").arg(seen.name(), wanted.name());
}
} // namespace

// Over white, a red square masked by the mask component; points inside and
// outside the mask, then the content and the mask changed while shown.
void TestVisuals::maskedItem_data()
{
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QColor>("insideColour");
    QTest::addColumn<QPoint>("outside");
    QTest::newRow("left half") << QByteArray("Rectangle { width: 50; height: 100; color: 'black' }")
                               << QPoint(25, 50) << QColor(Qt::red) << QPoint(75, 50);
    QTest::newRow("disc") << QByteArray("Rectangle { width: 100; height: 100; radius: 50 }")
                          << QPoint(50, 50) << QColor(Qt::red) << QPoint(4, 4);
    QTest::newRow("half alpha")
        << QByteArray("Rectangle { width: 50; height: 100; color: '#80000000' }") << QPoint(25, 50)
        << QColor(255, 127, 127) << QPoint(75, 50);
}

void TestVisuals::maskedItem()
{
    QFETCH(QByteArray, mask);
    QFETCH(QPoint, inside);
    QFETCH(QColor, insideColour);
    QFETCH(QPoint, outside);
    QQuickView *v =
        show("Rectangle { width: 100; height: 100; color: 'white'\n"
             "  property alias masked: m\n"
             "  property alias content: c\n"
             "  Component { id: shape; " + mask + " }\n"
             "  MaskedItem { id: m; objectName: 'masked'; width: 100; height: 100; mask: shape\n"
             "    Rectangle { id: c; anchors.fill: parent; color: 'red' } } }");
    QVERIFY(v);
    auto *m = v->rootObject()->findChild<MDeclarativeMaskedItem *>("masked");
    QVERIFY(m);
    QTRY_VERIFY_WITH_TIMEOUT(m->isMasking(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(near(v->grabWindow().pixelColor(inside), insideColour),
                              qPrintable(colours(v->grabWindow().pixelColor(inside), insideColour)),
                              10000);
    QCOMPARE(v->grabWindow().pixelColor(outside), QColor(Qt::white));

    // The content changes under the mask; the mask goes on masking it.
    v->rootObject()->property("content").value<QObject *>()->setProperty("color", QColor(Qt::blue));
    const QColor blueInside(insideColour.blue(), insideColour.green(), insideColour.red());
    QTRY_VERIFY2_WITH_TIMEOUT(near(v->grabWindow().pixelColor(inside), blueInside),
                              qPrintable(colours(v->grabWindow().pixelColor(inside), blueInside)),
                              10000);
    QCOMPARE(v->grabWindow().pixelColor(outside), QColor(Qt::white));

    // The mask grows over the whole item.
    m->maskItem()->setWidth(100);
    m->maskItem()->setProperty("radius", 0);
    QTRY_VERIFY_WITH_TIMEOUT(v->grabWindow().pixelColor(outside) != QColor(Qt::white), 10000);

    QSignalSpy changed(m, &MDeclarativeMaskedItem::maskChanged);
    m->setMask(nullptr);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m->isMasking());
    QTRY_COMPARE_WITH_TIMEOUT(v->grabWindow().pixelColor(outside), QColor(Qt::blue), 10000);
    m->setMask(nullptr);
    QCOMPARE(changed.count(), 1);
}

void TestVisuals::maskedItemWarnings()
{
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData("import QtQuick 2.15; import com.meego 1.0\n"
              "Item { property Component withChild: Component { Item { Item {} } }\n"
              "  property Component notAnItem: Component { QtObject {} }\n"
              "  MaskedItem { objectName: 'masked' } }",
              QUrl());
    QScopedPointer<QObject> root(c.create());
    QVERIFY2(root, qPrintable(c.errorString()));
    auto *m = root->findChild<MDeclarativeMaskedItem *>("masked");
    QTest::ignoreMessage(QtDebugMsg, "MaskedItem: Mask element has children. Due to current "
                                     "limitation, they won't be painted.");
    m->setMask(root->property("withChild").value<QQmlComponent *>());
    QVERIFY(m->maskItem());
    QVERIFY(!m->maskItem()->childItems().first()->isVisible());
    QTest::ignoreMessage(QtDebugMsg, "MaskedItem: Unable to create mask element.");
    m->setMask(root->property("notAnItem").value<QQmlComponent *>());
    QVERIFY(!m->maskItem());
}

QTEST_MAIN(TestVisuals)
#include "tst_visuals.moc"
