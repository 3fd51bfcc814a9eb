// The range model as a table: each case writes properties in order, then
// checks what reads back and which signals came out of the last writes, in
// their order.
#include "rangemodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <cmath>
#include <limits>

class TestRangeModel : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void writes_data();
    void writes();
    void conversionsChangeNothing();
    void literalsInAnyOrder_data();
    void literalsInAnyOrder();
};

// "name=value"; the writes after a "|" are the ones whose signals count.
using Writes = QStringList;

static void apply(QRangeModel &m, const QString &write)
{
    const int eq = write.indexOf(QLatin1Char('='));
    const QByteArray name = write.left(eq).toLatin1();
    const QString text = write.mid(eq + 1);
    QVariant v;
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        v = text == QLatin1String("true");
    else if (text == QLatin1String("nan"))
        v = std::numeric_limits<double>::quiet_NaN();
    else
        v = text.toDouble();
    QVERIFY2(m.setProperty(name.constData(), v), name.constData());
}

static QString num(qreal v)
{
    return QString::number(v, 'g', 12);
}

void TestRangeModel::defaults()
{
    QRangeModel m;
    QCOMPARE(m.value(), 0.0);
    QCOMPARE(m.position(), 0.0);
    QCOMPARE(m.minimum(), 0.0);
    QCOMPARE(m.maximum(), 99.0);
    QCOMPARE(m.stepSize(), 0.0);
    QCOMPARE(m.positionAtMinimum(), 0.0);
    QCOMPARE(m.positionAtMaximum(), 0.0);
    QCOMPARE(m.inverted(), false);
    QCOMPARE(m.property("value").toDouble(), 0.0);
}

void TestRangeModel::writes_data()
{
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<qreal>("value");
    QTest::addColumn<qreal>("position");
    QTest::addColumn<qreal>("minimum");
    QTest::addColumn<qreal>("maximum");
    QTest::addColumn<QStringList>("emitted");

    const Writes slider = {"maximumValue=10", "positionAtMaximum=100"};

    QTest::newRow("value maps to position, value first")
        << (slider + Writes{"|", "value=2"}) << 2.0 << 20.0 << 0.0 << 10.0
        << QStringList{"valueChanged(2)", "positionChanged(20)"};
    QTest::newRow("inverted maps the other way")
        << (slider + Writes{"inverted=true", "|", "value=2"}) << 2.0 << 80.0 << 0.0 << 10.0
        << QStringList{"valueChanged(2)", "positionChanged(80)"};
    QTest::newRow("inverting keeps the value and moves the position")
        << (slider + Writes{"value=2", "|", "inverted=true"}) << 2.0 << 80.0 << 0.0 << 10.0
        << QStringList{"invertedChanged(true)", "positionChanged(80)"};
    QTest::newRow("position maps to value")
        << (slider + Writes{"|", "position=35"}) << 3.5 << 35.0 << 0.0 << 10.0
        << QStringList{"valueChanged(3.5)", "positionChanged(35)"};
    QTest::newRow("position beyond the end is bounded")
        << (slider + Writes{"|", "position=130"}) << 10.0 << 100.0 << 0.0 << 10.0
        << QStringList{"valueChanged(10)", "positionChanged(100)"};
    QTest::newRow("value outside the range reads clamped")
        << Writes{"|", "value=150"} << 99.0 << 0.0 << 0.0 << 99.0
        << QStringList{"valueChanged(99)"};
    QTest::newRow("widening the range shows the stored value again")
        << Writes{"value=150", "|", "maximumValue=200"} << 150.0 << 0.0 << 0.0 << 200.0
        << QStringList{"maximumChanged(200)", "valueChanged(150)"};
    QTest::newRow("maximum below minimum sets both")
        << Writes{"minimumValue=10", "|", "maximumValue=5"} << 5.0 << 0.0 << 5.0 << 5.0
        << QStringList{"minimumChanged(5)", "maximumChanged(5)", "valueChanged(5)"};
    QTest::newRow("minimum above maximum sets both")
        << Writes{"maximumValue=10", "|", "minimumValue=20"} << 20.0 << 0.0 << 20.0 << 20.0
        << QStringList{"minimumChanged(20)", "maximumChanged(20)", "valueChanged(20)"};
    QTest::newRow("step rounds up past halfway")
        << Writes{"maximumValue=10", "stepSize=3", "|", "value=9.7"} << 10.0 << 0.0 << 0.0 << 10.0
        << QStringList{"valueChanged(10)"};
    QTest::newRow("step rounds down exactly halfway")
        << Writes{"maximumValue=10", "stepSize=3", "value=5", "|", "value=1.5"} << 0.0 << 0.0 << 0.0
        << 10.0 << QStringList{"valueChanged(0)"};
    QTest::newRow("step above the maximum reads the maximum")
        << Writes{"maximumValue=10", "stepSize=3", "|", "value=10.5"} << 10.0 << 0.0 << 0.0 << 10.0
        << QStringList{"valueChanged(10)"};
    QTest::newRow("step snaps the position too")
        << (slider + Writes{"stepSize=2", "|", "position=33"}) << 4.0 << 40.0 << 0.0 << 10.0
        << QStringList{"valueChanged(4)", "positionChanged(40)"};
    QTest::newRow("empty position range: every value at the start")
        << Writes{"maximumValue=10", "positionAtMinimum=7", "positionAtMaximum=7", "|", "value=4"}
        << 4.0 << 7.0 << 0.0 << 10.0 << QStringList{"valueChanged(4)"};
    QTest::newRow("empty position range: every position at the minimum")
        << Writes{"minimumValue=3",
                  "maximumValue=10",
                  "positionAtMinimum=7",
                  "positionAtMaximum=7",
                  "|",
                  "position=50"}
        << 3.0 << 7.0 << 3.0 << 10.0 << QStringList{};
    QTest::newRow("reversed position range works like inversion")
        << Writes{"maximumValue=10", "positionAtMinimum=100", "|", "value=2"} << 2.0 << 80.0 << 0.0
        << 10.0 << QStringList{"valueChanged(2)", "positionChanged(80)"};
    QTest::newRow("position range change reports only the position")
        << (slider + Writes{"value=5", "|", "positionAtMaximum=200"}) << 5.0 << 100.0 << 0.0 << 10.0
        << QStringList{"positionAtMaximumChanged(200)", "positionChanged(100)"};
    QTest::newRow("equal write emits nothing")
        << (slider + Writes{"value=2", "|", "value=2", "maximumValue=10", "stepSize=0",
                            "positionAtMaximum=100", "inverted=false"})
        << 2.0 << 20.0 << 0.0 << 10.0 << QStringList{};
    QTest::newRow("fuzzy-equal write emits nothing")
        << (slider + Writes{"value=2", "|", "value=2.0000000000001"}) << 2.0 << 20.0 << 0.0 << 10.0
        << QStringList{};
    QTest::newRow("zero over a tiny value is a change")
        << Writes{"minimumValue=-1", "value=1e-300", "|", "value=0"} << 0.0 << 0.0 << -1.0 << 99.0
        << QStringList{"valueChanged(0)"};
    QTest::newRow("negative step reads zero")
        << Writes{"stepSize=2", "|", "stepSize=-1"} << 0.0 << 0.0 << 0.0 << 99.0
        << QStringList{"stepSizeChanged(0)"};
    QTest::newRow("negative step over zero emits nothing")
        << Writes{"|", "stepSize=-1", "stepSize=nan"} << 0.0 << 0.0 << 0.0 << 99.0 << QStringList{};
    QTest::newRow("toMaximum and toMinimum")
        << (slider + Writes{"|", "call=toMaximum", "call=toMinimum"}) << 0.0 << 0.0 << 0.0 << 10.0
        << QStringList{"valueChanged(10)", "positionChanged(100)", "valueChanged(0)",
                       "positionChanged(0)"};
}

void TestRangeModel::writes()
{
    QFETCH(Writes, writes);
    QFETCH(qreal, value);
    QFETCH(qreal, position);
    QFETCH(qreal, minimum);
    QFETCH(qreal, maximum);
    QFETCH(QStringList, emitted);

    QRangeModel m;
    QStringList log;
    connect(&m, &QRangeModel::valueChanged,
            [&](qreal v) { log << "valueChanged(" + num(v) + ")"; });
    connect(&m, &QRangeModel::positionChanged,
            [&](qreal v) { log << "positionChanged(" + num(v) + ")"; });
    connect(&m, &QRangeModel::stepSizeChanged,
            [&](qreal v) { log << "stepSizeChanged(" + num(v) + ")"; });
    connect(&m, &QRangeModel::invertedChanged, [&](bool v) {
        log << QStringLiteral("invertedChanged(%1)").arg(v ? "true" : "false");
    });
    connect(&m, &QRangeModel::minimumChanged,
            [&](qreal v) { log << "minimumChanged(" + num(v) + ")"; });
    connect(&m, &QRangeModel::maximumChanged,
            [&](qreal v) { log << "maximumChanged(" + num(v) + ")"; });
    connect(&m, &QRangeModel::positionAtMinimumChanged,
            [&](qreal v) { log << "positionAtMinimumChanged(" + num(v) + ")"; });
    connect(&m, &QRangeModel::positionAtMaximumChanged,
            [&](qreal v) { log << "positionAtMaximumChanged(" + num(v) + ")"; });

    for (const QString &w : writes) {
        if (w == QLatin1String("|")) {
            log.clear();
        } else if (w.startsWith(QLatin1String("call="))) {
            QVERIFY(QMetaObject::invokeMethod(&m, w.mid(5).toLatin1().constData()));
        } else {
            apply(m, w);
            if (QTest::currentTestFailed())
                return;
        }
    }
    QCOMPARE(log, emitted);
    QCOMPARE(m.value(), value);
    QCOMPARE(m.position(), position);
    QCOMPARE(m.minimum(), minimum);
    QCOMPARE(m.maximum(), maximum);
}

void TestRangeModel::conversionsChangeNothing()
{
    QRangeModel m;
    m.setMaximum(10);
    m.setPositionAtMaximum(100);
    m.setStepSize(2);
    m.setValue(4);
    QSignalSpy values(&m, &QRangeModel::valueChanged);
    QSignalSpy positions(&m, &QRangeModel::positionChanged);
    QCOMPARE(m.valueForPosition(33), 4.0);
    QCOMPARE(m.valueForPosition(250), 10.0);
    QCOMPARE(m.positionForValue(5.5), 60.0);
    QCOMPARE(m.positionForValue(-3), 0.0);
    QCOMPARE(values.count(), 0);
    QCOMPARE(positions.count(), 0);
    QCOMPARE(m.value(), 4.0);
    QCOMPARE(m.position(), 40.0);
}

// The engine assigns literals in an order of its own: a model declared with
// its ranges and a value or position reads the same whichever comes first.
void TestRangeModel::literalsInAnyOrder_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qreal>("value");
    QTest::addColumn<qreal>("position");
    QTest::newRow("position after its range") << QByteArray(
        "maximumValue: 10; positionAtMinimum: 0; positionAtMaximum: 100; position: 50")
                                              << 5.0 << 50.0;
    QTest::newRow("position before its range") << QByteArray(
        "position: 50; maximumValue: 10; positionAtMaximum: 100; positionAtMinimum: 0")
                                               << 5.0 << 50.0;
    QTest::newRow("value before its range") << QByteArray(
        "value: 150; positionAtMaximum: 100; maximumValue: 200") << 150.0 << 75.0;
    QTest::newRow("value after its range") << QByteArray(
        "maximumValue: 200; positionAtMaximum: 100; value: 150") << 150.0 << 75.0;
}

void TestRangeModel::literalsInAnyOrder()
{
    QFETCH(QByteArray, body);
    QFETCH(qreal, value);
    QFETCH(qreal, position);
    qmlRegisterType<QRangeModel>("Qt.labs.components", 1, 0, "RangeModel");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Qt.labs.components 1.0\nRangeModel { " + body + " }", QUrl());
    QScopedPointer<QObject> o(component.create());
    QVERIFY2(o, qPrintable(component.errorString()));
    QCOMPARE(o->property("value").toReal(), value);
    QCOMPARE(o->property("position").toReal(), position);
}

QTEST_MAIN(TestRangeModel)
#include "tst_rangemodel.moc"
