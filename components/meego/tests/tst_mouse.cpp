// Mouse filter and inverse mouse area inside a real Qt Quick window, fed
// with window mouse events the way the platform delivers them.
#include "mdeclarativemousefilter.h"
#include "minversemousearea.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QtTest>

namespace
{
// A parent that takes presses and notes where they land.
class Recorder : public QQuickItem
{
public:
    explicit Recorder(QQuickItem *parent) : QQuickItem(parent)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    QList<QPointF> presses;
    int moves = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        presses << e->localPos();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent *e) override { ++moves, e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { ++releases, e->accept(); }
};

} // namespace

class TestMouse : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportsInParentCoordinates_data();
    void reportsInParentCoordinates();
    void unconsumedEventsReachParent();
    void smallMovesAreSwallowed_data();
    void smallMovesAreSwallowed();
    void dragIsHandedOver_data();
    void dragIsHandedOver();
    void flickableParentScrolls_data();
    void flickableParentScrolls();
    void doubleClickIsNoSecondPress();
    void pressAndHoldThenMovesAreBounded();
    void inverseArea_data();
    void inverseArea();
    void inverseAreaInputPanelAndSwitch();
    void inverseAreaRootCoordinates();

private:
    void send(QEvent::Type type, const QPointF &windowPos, Qt::MouseButtons buttons);
    void record(MDeclarativeMouseFilter *f);

    QQuickWindow *window = nullptr;
    Recorder *parent = nullptr;
    MDeclarativeMouseFilter *filter = nullptr;
    QStringList log;
    bool consume = false;
};

void TestMouse::init()
{
    window = new QQuickWindow;
    window->resize(300, 300);
    window->show();
    parent = new Recorder(window->contentItem());
    parent->setSize(QSizeF(200, 200));
    filter = new MDeclarativeMouseFilter(parent);
    log.clear();
    consume = false;
    record(filter);
}

void TestMouse::cleanup()
{
    delete window;
    window = nullptr;
}

void TestMouse::record(MDeclarativeMouseFilter *f)
{
    auto note = [this](const char *name) {
        return [this, name](MDeclarativeMouseEvent *m) {
            log << QStringLiteral("%1 %2,%3").arg(QLatin1String(name)).arg(m->x()).arg(m->y());
            m->setFiltered(consume);
        };
    };
    connect(f, &MDeclarativeMouseFilter::pressed, this, note("pressed"));
    connect(f, &MDeclarativeMouseFilter::mousePositionChanged, this, note("moved"));
    connect(f, &MDeclarativeMouseFilter::pressAndHold, this, note("hold"));
    connect(f, &MDeclarativeMouseFilter::released, this, note("released"));
    connect(f, &MDeclarativeMouseFilter::doubleClicked, this, note("double"));
    connect(f, &MDeclarativeMouseFilter::finished, this, [this] { log << "finished"; });
    connect(f, &MDeclarativeMouseFilter::horizontalDrag, this, [this] { log << "horizontal"; });
}

void TestMouse::send(QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, pos, window->mapToGlobal(pos.toPoint()), button, buttons,
                  Qt::NoModifier);
    // Time goes on like on a real device (a Flickable needs it to measure a
    // drag), and a release is never followed by a press that could make a
    // double click of it.
    static ulong timestamp = 1000;
    timestamp += 16;
    e.setTimestamp(timestamp);
    if (type == QEvent::MouseButtonRelease)
        timestamp += ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    QCoreApplication::sendEvent(window, &e);
}

void TestMouse::reportsInParentCoordinates_data()
{
    QTest::addColumn<QRectF>("geometry");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fills parent") << QRectF(0, 0, 200, 200) << QPointF(37, 45) << "pressed 37,45";
    QTest::newRow("own origin") << QRectF(10, 20, 100, 100) << QPointF(10, 20) << "pressed 10,20";
    QTest::newRow("fraction truncated")
        << QRectF(0, 0, 200, 200) << QPointF(10.9, 5.2) << "pressed 10,5";
}

void TestMouse::reportsInParentCoordinates()
{
    QFETCH(QRectF, geometry);
    QFETCH(QPointF, press);
    QFETCH(QString, expected);
    filter->setPosition(geometry.topLeft());
    filter->setSize(geometry.size());
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, press, Qt::NoButton);
    QCOMPARE(log.value(0), expected);
    QCOMPARE(log.mid(2), QStringList{"finished"});
}

void TestMouse::unconsumedEventsReachParent()
{
    filter->setPosition(QPointF(10, 20));
    filter->setSize(QSizeF(100, 100));
    send(QEvent::MouseButtonPress, QPointF(15, 25), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(15, 25), Qt::NoButton);
    QCOMPARE(parent->presses, QList<QPointF>{QPointF(15, 25)});
    QCOMPARE(parent->releases, 1);

    consume = true;
    send(QEvent::MouseButtonPress, QPointF(15, 25), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(15, 25), Qt::NoButton);
    QCOMPARE(parent->presses.size(), 1);
    QCOMPARE(parent->releases, 1);
    QCOMPARE(log.count("finished"), 2);
}

void TestMouse::smallMovesAreSwallowed_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("25 px") << QPointF(15, 20);
    QTest::newRow("exactly 30 across") << QPointF(30, 0);
    QTest::newRow("exactly 30 down") << QPointF(0, 30);
}

void TestMouse::smallMovesAreSwallowed()
{
    QFETCH(QPointF, offset);
    filter->setSize(QSizeF(200, 200));
    const QPointF start(50, 50);
    // No turn of the event loop between the events, so the 800 ms timer
    // cannot fire whatever the machine's load.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + offset, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + offset, Qt::NoButton);
    const QString end =
        QStringLiteral("released %1,%2").arg((start + offset).x()).arg((start + offset).y());
    QCOMPARE(log, (QStringList{"pressed 50,50", end, "finished"}));
    QCOMPARE(parent->moves, 0);
}

void TestMouse::dragIsHandedOver_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("31 across, 30 down") << QPointF(31, 30) << true;
    QTest::newRow("30 across, 31 down") << QPointF(30, 31) << false;
    QTest::newRow("straight left") << QPointF(-40, 0) << true;
}

void TestMouse::dragIsHandedOver()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, horizontal);
    filter->setPosition(QPointF(10, 10));
    filter->setSize(QSizeF(150, 150));
    const QPointF start(60, 70);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    consume = true; // the stored press must reach the parent all the same
    QVERIFY(parent->presses.size() == 1);
    parent->presses.clear();
    send(QEvent::MouseMove, start + offset, Qt::LeftButton);
    QCOMPARE(log.contains("horizontal"), horizontal);
    QCOMPARE(filter->keepMouseGrab(), horizontal);
    QCOMPARE(parent->presses, QList<QPointF>{start});
    QCOMPARE(log.filter("moved").size(), 0);
    if (horizontal) {
        // A sideways drag stays with the filter even though the parent took
        // the press: it goes on reporting and ends with released/finished.
        QCOMPARE(window->mouseGrabberItem(), static_cast<QQuickItem *>(filter));
        send(QEvent::MouseMove, start + offset * 2, Qt::LeftButton);
        QCOMPARE(log.filter("moved").size(), 1);
        send(QEvent::MouseButtonRelease, start + offset * 2, Qt::NoButton);
        QCOMPARE(log.mid(log.size() - 2).value(1), QStringLiteral("finished"));
        QCOMPARE(log.filter("released").size(), 1);
        return;
    }
    // The rest of the drag belongs to the parent now.
    QCOMPARE(window->mouseGrabberItem(), static_cast<QQuickItem *>(parent));
    send(QEvent::MouseMove, start + offset * 2, Qt::LeftButton);
    QVERIFY(parent->moves >= 1);
    send(QEvent::MouseButtonRelease, start + offset * 2, Qt::NoButton);
    QCOMPARE(log.filter("released").size(), 0);
}

// A list that holds mouse filters must still scroll when dragged over one of
// them, like it does over a plain child.
void TestMouse::flickableParentScrolls_data()
{
    QTest::addColumn<bool>("overFilter");
    QTest::addColumn<int>("dy");
    QTest::newRow("plain child, up") << false << -80;
    QTest::newRow("plain child, down") << false << 80;
    QTest::newRow("filter, up") << true << -80;
    QTest::newRow("filter, down") << true << 80;
}

void TestMouse::flickableParentScrolls()
{
    QFETCH(bool, overFilter);
    QFETCH(int, dy);
    delete parent; // the fixture's filter goes with it
    parent = nullptr;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "Flickable { width: 200; height: 200; contentHeight: 1000; contentY: 400\n"
                      "  pressDelay: 0; boundsBehavior: Flickable.StopAtBounds\n"
                      "  Rectangle { width: 200; height: 1000; color: 'grey' } }",
                      QUrl());
    QScopedPointer<QQuickItem> flickable(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(flickable, qPrintable(component.errorString()));
    flickable->setParentItem(window->contentItem());
    if (overFilter) {
        auto *content = flickable->property("contentItem").value<QQuickItem *>();
        filter = new MDeclarativeMouseFilter(content);
        filter->setSize(QSizeF(200, 1000));
        record(filter);
    }
    const QPointF start(100, 100);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 8; ++step)
        send(QEvent::MouseMove, start + QPointF(0, dy * step / 8), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(0, dy), Qt::NoButton);
    const qreal moved = 400 - flickable->property("contentY").toReal();
    // The first pixels of a drag (up to 30 over a filter) only decide that
    // it is one; the rest scrolls the list.
    QVERIFY2(dy > 0 ? moved >= 20 : moved <= -20, qPrintable(QString::number(moved)));
    if (overFilter)
        QCOMPARE(log.value(0), QStringLiteral("pressed 100,500"));
}

void TestMouse::doubleClickIsNoSecondPress()
{
    filter->setSize(QSizeF(200, 200));
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    QCOMPARE(log, (QStringList{"pressed 40,50", "released 40,50", "finished", "double 40,50",
                               "released 40,50", "finished"}));
    // The click after it is a click again.
    log.clear();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    QCOMPARE(log, (QStringList{"pressed 40,50", "released 40,50", "finished"}));
}

void TestMouse::pressAndHoldThenMovesAreBounded()
{
    filter->setPosition(QPointF(10, 20));
    filter->setSize(QSizeF(100, 50));
    QSignalSpy hold(filter, &MDeclarativeMouseFilter::pressAndHold);
    send(QEvent::MouseButtonPress, QPointF(30, 40), Qt::LeftButton);
    QVERIFY(hold.wait(10000));
    send(QEvent::MouseMove, QPointF(250, 5), Qt::LeftButton);   // right of and above it
    send(QEvent::MouseMove, QPointF(-30, 300), Qt::LeftButton); // left of and below it
    send(QEvent::MouseButtonRelease, QPointF(-30, 300), Qt::NoButton);
    QCOMPARE(log, (QStringList{"pressed 30,40", "hold 30,40", "moved 110,20", "moved 10,70",
                               "released 10,70", "finished"}));
}

void TestMouse::inverseArea_data()
{
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPointF>("release");
    QTest::addColumn<QString>("expected");
    QTest::newRow("on the area") << QPointF(60, 60) << QPointF(60, 60) << "";
    QTest::newRow("click outside")
        << QPointF(150, 160) << QPointF(150, 160) << "pressed 150,160;clicked 150,160";
    QTest::newRow("moved 20") << QPointF(150, 160) << QPointF(162, 176)
                              << "pressed 150,160;clicked 162,176";
    QTest::newRow("moved 21") << QPointF(150, 160) << QPointF(171, 160) << "pressed 150,160";
    QTest::newRow("outside, released on it")
        << QPointF(150, 160) << QPointF(140, 150) << "pressed 150,160;clicked 140,150";
}

void TestMouse::inverseArea()
{
    QFETCH(QPointF, press);
    QFETCH(QPointF, release);
    QFETCH(QString, expected);
    auto *area = new MInverseMouseArea(parent);
    area->setPosition(QPointF(50, 50));
    area->setSize(QSizeF(100, 100));
    QStringList seen;
    connect(area, &MInverseMouseArea::pressedOutside, this,
            [&](int x, int y) { seen << QStringLiteral("pressed %1,%2").arg(x).arg(y); });
    connect(area, &MInverseMouseArea::clickedOutside, this,
            [&](int x, int y) { seen << QStringLiteral("clicked %1,%2").arg(x).arg(y); });
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(QEvent::MouseMove, release, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, release, Qt::NoButton);
    QCOMPARE(seen.join(';'), expected);
}

void TestMouse::inverseAreaInputPanelAndSwitch()
{
    auto *area = new MInverseMouseArea(parent);
    area->setSize(QSizeF(50, 50));
    auto *panel = new QQuickItem(window->contentItem());
    panel->setObjectName("softwareInputPanel");
    panel->setPosition(QPointF(0, 220));
    panel->setSize(QSizeF(300, 80));
    auto *key = new QQuickItem(panel);
    key->setPosition(QPointF(100, 10));
    key->setSize(QSizeF(40, 40));
    QSignalSpy pressed(area, &MInverseMouseArea::pressedOutside);
    QSignalSpy clicked(area, &MInverseMouseArea::clickedOutside);
    QSignalSpy enabled(area, &MInverseMouseArea::enabledChanged);

    for (const QPointF p : {QPointF(10, 230), QPointF(110, 240)}) { // panel, then its key
        send(QEvent::MouseButtonPress, p, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, p, Qt::NoButton);
    }
    QCOMPARE(pressed.count() + clicked.count(), 0);

    // Switched off between press and release: no click afterwards.
    send(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
    area->setAreaEnabled(false);
    area->setAreaEnabled(false);
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(area->isEnabled(), true); // the item itself stays enabled
    area->setAreaEnabled(true);
    send(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::NoButton);
    QCOMPARE(clicked.count(), 0);

    // Hidden between press and release: likewise.
    send(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    area->setVisible(false);
    area->setVisible(true);
    send(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::NoButton);
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(clicked.count(), 0);
}

void TestMouse::inverseAreaRootCoordinates()
{
    auto *content = new QQuickItem(parent);
    content->setObjectName("windowContent");
    content->setPosition(QPointF(5, 15));
    content->setSize(QSizeF(150, 150));
    auto *inner = new QQuickItem(content);
    inner->setPosition(QPointF(20, 20));
    auto *area = new MInverseMouseArea(inner);
    area->setSize(QSizeF(10, 10));
    QSignalSpy clicked(area, &MInverseMouseArea::clickedOutside);
    send(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::NoButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0), (QVariantList{95, 85}));
}

QTEST_MAIN(TestMouse)
#include "tst_mouse.moc"
