// The wheel area: clamping, the sign of a wheel step, and real wheel events
// delivered by a Qt Quick window.
#include "wheelarea.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

class TestWheelArea : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesAreClamped_data();
    void valuesAreClamped();
    void stepAtZeroBounds();
    void notchesStopAtTheBounds();
    void loweringABoundDoesNotClamp();
    void deltaWrittenFromQml();
    void literalsInAnyOrder_data();
    void literalsInAnyOrder();
    void wheelEventsFromTheWindow();
};

void TestWheelArea::initTestCase()
{
    qmlRegisterType<QWheelArea>("Qt.labs.Mx", 1, 0, "WheelArea");
}

void TestWheelArea::valuesAreClamped_data()
{
    QTest::addColumn<qreal>("minimum");
    QTest::addColumn<qreal>("maximum");
    QTest::addColumn<qreal>("written");
    QTest::addColumn<qreal>("stored");

    QTest::newRow("above") << 0.0 << 100.0 << 150.0 << 100.0;
    QTest::newRow("below") << 0.0 << 100.0 << -5.0 << 0.0;
    QTest::newRow("inside") << 0.0 << 100.0 << 42.5 << 42.5;
    QTest::newRow("crossed bounds, above the maximum") << 10.0 << 5.0 << 7.0 << 5.0;
    QTest::newRow("crossed bounds, below the minimum") << 10.0 << 5.0 << 3.0 << 10.0;
}

void TestWheelArea::valuesAreClamped()
{
    QFETCH(qreal, minimum);
    QFETCH(qreal, maximum);
    QFETCH(qreal, written);
    QFETCH(qreal, stored);

    QWheelArea area;
    area.setHorizontalMinimumValue(minimum);
    area.setHorizontalMaximumValue(maximum);
    area.setVerticalMinimumValue(minimum);
    area.setVerticalMaximumValue(maximum);
    QSignalSpy h(&area, &QWheelArea::horizontalValueChanged);
    QSignalSpy v(&area, &QWheelArea::verticalValueChanged);
    area.setHorizontalValue(written);
    area.setVerticalValue(written);
    QCOMPARE(area.horizontalValue(), stored);
    QCOMPARE(area.verticalValue(), stored);
    area.setHorizontalValue(written); // unchanged, still reported
    QCOMPARE(h.count(), 2);
    QCOMPARE(v.count(), 1);
}

void TestWheelArea::stepAtZeroBounds()
{
    QWheelArea area;
    QSignalSpy value(&area, &QWheelArea::verticalValueChanged);
    QSignalSpy moved(&area, &QWheelArea::verticalWheelMoved);
    area.setVerticalDelta(120);
    QCOMPARE(area.verticalDelta(), 8.0);
    QCOMPARE(area.verticalValue(), 0.0);
    QCOMPARE(value.count(), 1);
    QCOMPARE(moved.count(), 1);
}

void TestWheelArea::notchesStopAtTheBounds()
{
    QWheelArea area;
    area.setVerticalMaximumValue(100);
    area.setVerticalValue(50);
    area.setVerticalDelta(120);
    QCOMPARE(area.verticalValue(), 42.0);
    area.setVerticalDelta(-120);
    area.setVerticalDelta(-120);
    QCOMPARE(area.verticalValue(), 58.0);
    for (int i = 0; i < 20; ++i)
        area.setVerticalDelta(-120);
    QCOMPARE(area.verticalValue(), 100.0);
    for (int i = 0; i < 20; ++i)
        area.setVerticalDelta(120);
    QCOMPARE(area.verticalValue(), 0.0);

    area.setHorizontalMaximumValue(100);
    QSignalSpy hmoved(&area, &QWheelArea::horizontalWheelMoved);
    area.setHorizontalDelta(-60);
    QCOMPARE(area.horizontalValue(), 4.0);
    QCOMPARE(area.horizontalDelta(), -4.0);
    QCOMPARE(hmoved.count(), 1);
    QCOMPARE(area.verticalValue(), 0.0);
}

void TestWheelArea::loweringABoundDoesNotClamp()
{
    QWheelArea area;
    area.setVerticalMaximumValue(100);
    area.setVerticalValue(80);
    area.setVerticalMaximumValue(50);
    QCOMPARE(area.verticalValue(), 80.0);
    area.setVerticalDelta(15); // the next step clamps
    QCOMPARE(area.verticalValue(), 50.0);
}

void TestWheelArea::deltaWrittenFromQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport Qt.labs.Mx 1.0\n"
                      "WheelArea { id: w; verticalMaximumValue: 100;"
                      " property int moves: 0; onVerticalWheelMoved: moves++;"
                      " Component.onCompleted: { w.verticalValue = 50; w.verticalDelta = 120 } }",
                      QUrl());
    QScopedPointer<QObject> o(component.create());
    QVERIFY2(o, qPrintable(component.errorString()));
    QCOMPARE(o->property("verticalValue").toReal(), 42.0);
    QCOMPARE(o->property("verticalDelta").toReal(), 8.0);
    QCOMPARE(o->property("moves").toInt(), 1);
}

// The engine assigns literals in an order of its own; bounds and values
// written together must come out the same whichever is listed first.
void TestWheelArea::literalsInAnyOrder_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qreal>("vertical");
    QTest::addColumn<qreal>("horizontal");
    QTest::newRow("bounds first") << QByteArray(
        "verticalMaximumValue: 100; verticalValue: 50; horizontalMinimumValue: -20;"
        " horizontalMaximumValue: 20; horizontalValue: -10") << 50.0 << -10.0;
    QTest::newRow("values first") << QByteArray(
        "verticalValue: 50; verticalMaximumValue: 100; horizontalValue: -10;"
        " horizontalMaximumValue: 20; horizontalMinimumValue: -20") << 50.0 << -10.0;
    QTest::newRow("values out of the bounds") << QByteArray(
        "verticalValue: 150; verticalMaximumValue: 100; horizontalValue: -30;"
        " horizontalMinimumValue: -20; horizontalMaximumValue: 20") << 100.0 << -20.0;
    QTest::newRow("no value written is never moved") << QByteArray(
        "verticalMinimumValue: 10; verticalMaximumValue: 100; horizontalMinimumValue: 5;"
        " horizontalMaximumValue: 20") << 0.0 << 0.0;
}

void TestWheelArea::literalsInAnyOrder()
{
    QFETCH(QByteArray, body);
    QFETCH(qreal, vertical);
    QFETCH(qreal, horizontal);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport Qt.labs.Mx 1.0\nWheelArea { " + body + " }",
                      QUrl());
    QScopedPointer<QObject> o(component.create());
    QVERIFY2(o, qPrintable(component.errorString()));
    QCOMPARE(o->property("verticalValue").toReal(), vertical);
    QCOMPARE(o->property("horizontalValue").toReal(), horizontal);
    // Once built, the bounds hold for every write again.
    o->setProperty("verticalValue", 1000);
    QCOMPARE(o->property("verticalValue").toReal(), o->property("verticalMaximumValue").toReal());
}

void TestWheelArea::wheelEventsFromTheWindow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wheel.qml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("import QtQuick 2.15\nimport Qt.labs.Mx 1.0\n"
            "WheelArea { width: 200; height: 200; verticalMaximumValue: 100;"
            " horizontalMaximumValue: 100 }");
    f.close();
    QQuickView view(QUrl::fromLocalFile(path));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *area = qobject_cast<QWheelArea *>(view.rootObject());
    QVERIFY(area);
    area->setVerticalValue(50);
    area->setHorizontalValue(50);

    const QPointF at(100, 100);
    QWheelEvent vertical(at, view.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&view, &vertical);
    QTRY_COMPARE(area->verticalValue(), 42.0);
    QCOMPARE(area->horizontalValue(), 50.0);

    QWheelEvent horizontal(at, view.mapToGlobal(at.toPoint()), QPoint(), QPoint(-120, 0),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&view, &horizontal);
    QTRY_COMPARE(area->horizontalValue(), 58.0);
    QCOMPARE(area->verticalValue(), 42.0);
}

QTEST_MAIN(TestWheelArea)
#include "tst_wheelarea.moc"
