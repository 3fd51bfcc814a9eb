#include "styleitem.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

namespace {

// Pixels that differ from a fully transparent fill.
int paintedPixels(const QImage &img, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                ++n;
    return n;
}

QImage paintItem(QStyleItem &item, const QSize &canvas)
{
    QImage img(canvas, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    item.paint(&p);
    return img;
}

} // namespace

class StyleItemTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        qmlRegisterType<QStyleItem>("Qt.labs.Mx", 1, 0, "StyleItem");
    }

    void noElementTypePaintsNothing()
    {
        QStyleItem item;
        item.setSize(QSizeF(80, 30));
        QCOMPARE(item.sizeFromContents(10, 10), QSize(-1, -1));
        QCOMPARE(paintedPixels(paintItem(item, QSize(80, 30)), QRect(0, 0, 80, 30)), 0);
        QCOMPARE(item.hitTest(5, 5), QStringLiteral("none"));
    }

    void buttonPaintsWithinItsSize()
    {
        QStyleItem item;
        item.setElementType(QStringLiteral("button"));
        item.setText(QStringLiteral("OK"));
        item.setSize(QSizeF(120, 40));
        const QImage img = paintItem(item, QSize(200, 100));
        QVERIFY(paintedPixels(img, QRect(0, 0, 120, 40)) > 120 * 40 / 2);
        QCOMPARE(paintedPixels(img, QRect(121, 0, 79, 100)), 0);
        QCOMPARE(paintedPixels(img, QRect(0, 41, 200, 59)), 0);
        const QSize hint = item.sizeFromContents(30, 14);
        QVERIFY2(hint.width() >= 30 && hint.height() >= 14, qPrintable(QString::number(hint.width())));
        QCOMPARE(item.style(), QStringLiteral("fusion"));
    }

    void buttonInsideRealWindow()
    {
        QQmlEngine engine;
        QQmlComponent c(&engine);
        c.setData("import QtQuick 2.15\nimport Qt.labs.Mx 1.0\n"
                  "StyleItem { elementType: 'button'; text: 'Press'; width: 120; height: 40 }",
                  QUrl());
        QScopedPointer<QObject> obj(c.create());
        auto *item = qobject_cast<QQuickItem *>(obj.data());
        QVERIFY2(item, qPrintable(c.errorString()));
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(200, 100);
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRgb white = QColor(Qt::white).rgb();
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow()).width() >= 200
                                     && shot.pixel(60, 20) != white,
                                 10000);
        // Nothing of the button leaks past its requested size.
        for (int y = 0; y < 100; y += 3)
            for (int x = 124; x < 200; x += 3)
                QCOMPARE(shot.pixel(x, y), white);
        for (int x = 0; x < 200; x += 3)
            QCOMPARE(shot.pixel(x, 60), white);
    }

    void elementTypeOwnsOrSharesWidget()
    {
        QStyleItem item;
        QSignalSpy spy(&item, &QStyleItem::elementTypeChanged);
        item.setElementType(QStringLiteral("button"));
        QPointer<QWidget> button = item.styleWidget();
        QVERIFY(qobject_cast<QPushButton *>(button));
        item.setElementType(QStringLiteral("button"));
        QCOMPARE(spy.count(), 1);

        item.setElementType(QStringLiteral("slider"));
        QVERIFY(button.isNull());
        QPointer<QWidget> slider = item.styleWidget();
        QVERIFY(slider);

        item.setElementType(QStringLiteral("button"));
        QVERIFY(!slider.isNull()); // shared, outlives the item's use of it
        QVERIFY(qobject_cast<QPushButton *>(item.styleWidget()));

        // An unknown name keeps drawing the previous kind, without a widget.
        item.setElementType(QStringLiteral("nosuchthing"));
        QCOMPARE(item.elementKind(), QStyleItem::Button);
        QVERIFY(!item.styleWidget());
        item.setSize(QSizeF(60, 24));
        QVERIFY(paintedPixels(paintItem(item, QSize(60, 24)), QRect(0, 0, 60, 24)) > 0);
    }

    void paintMarginsShrinkTheOption()
    {
        QStyleItem item;
        item.setElementType(QStringLiteral("frame"));
        item.setSize(QSizeF(100, 30));
        QSignalSpy spy(&item, &QStyleItem::paintMarginsChanged);
        item.setPaintMargins(2);
        QCOMPARE(spy.count(), 0);
        item.buildStyleOption();
        QCOMPARE(item.styleOption()->rect, QRect(2, 2, 96, 26));
    }

    void stateFollowsProperties()
    {
        QStyleItem item;
        item.setElementType(QStringLiteral("checkbox"));
        item.setSize(QSizeF(20, 20));
        item.buildStyleOption();
        QStyle::State st = item.styleOption()->state;
        QVERIFY(st & QStyle::State_Off);
        QVERIFY(st & QStyle::State_Active);
        QVERIFY(st & QStyle::State_Horizontal);
        QVERIFY(!(st & QStyle::State_On));
        item.setOn(true);
        item.setHover(true);
        item.setActive(false);
        item.buildStyleOption();
        st = item.styleOption()->state;
        QVERIFY(!(st & QStyle::State_Off));
        QVERIFY(st & QStyle::State_On);
        QVERIFY(st & QStyle::State_MouseOver);
        QVERIFY(!(st & QStyle::State_Active));
    }

    void pixelMetrics()
    {
        QStyleItem item;
        QCOMPARE(item.pixelMetric(QStringLiteral("splitterwidth")), 1);
        QCOMPARE(item.pixelMetric(QStringLiteral("nosuchmetric")), 0);
        QCOMPARE(item.pixelMetric(QStringLiteral("scrollbarExtent")),
                 qApp->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        QCOMPARE(item.pixelMetric(QStringLiteral("tabbaseoverlap")),
                 qApp->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap) + 1);
        QCOMPARE(item.styleHint(QStringLiteral("nosuchhint")).toInt(), 0);
        QCOMPARE(item.styleHint(QStringLiteral("textColor")).toString(),
                 qApp->palette().color(QPalette::Text).name());
    }

    void sliderTickInterval_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("interval");
        QTest::newRow("no step") << 0 << 100 << 0 << 200 << 12;
        QTest::newRow("no step, empty range") << 5 << 5 << 0 << 200 << 0;
        QTest::newRow("crowded ticks") << 0 << 100 << 10 << 40 << 20;
        QTest::newRow("roomy ticks") << 0 << 100 << 10 << 100 << 10;
        QTest::newRow("step beyond range") << 0 << 5 << 10 << 40 << 10;
    }
    void sliderTickInterval()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, width);
        QFETCH(int, interval);
        QStyleItem item;
        item.setElementType(QStringLiteral("slider"));
        item.setMinimum(minimum);
        item.setMaximum(maximum);
        item.setStep(step);
        item.setSize(QSizeF(width, 20));
        item.buildStyleOption();
        QCOMPARE(static_cast<QStyleOptionSlider *>(item.styleOption())->tickInterval, interval);
    }

    void spinBoxBits()
    {
        QStyleItem item;
        item.setElementType(QStringLiteral("spinbox"));
        item.setSize(QSizeF(80, 24));
        item.setValue(6);
        item.buildStyleOption();
        auto *opt = static_cast<QStyleOptionSpinBox *>(item.styleOption());
        QCOMPARE(opt->activeSubControls, QStyle::SubControls(QStyle::SC_SpinBoxDown));
        QCOMPARE(opt->stepEnabled, QAbstractSpinBox::StepEnabled(QAbstractSpinBox::StepUpEnabled));
        const QRect up = item.subControlRect(QStringLiteral("up"));
        QVERIFY(up.isValid());
        QCOMPARE(item.hitTest(up.center().x(), up.center().y()), QStringLiteral("up"));
    }

    void scrollBarHitTest()
    {
        QStyleItem item;
        item.setElementType(QStringLiteral("scrollbar"));
        item.setHorizontal(false);
        item.setSize(QSizeF(16, 200));
        item.setMaximum(1000);
        item.setValue(500);
        const QRect handle = item.subControlRect(QStringLiteral("handle"));
        QVERIFY(handle.isValid());
        QCOMPARE(item.hitTest(handle.center().x(), handle.center().y()), QStringLiteral("handle"));
        const QRect sub = item.subControlRect(QStringLiteral("sub"));
        QCOMPARE(item.hitTest(sub.center().x(), sub.center().y()), QStringLiteral("upPage"));

        QStyleItem other;
        other.setElementType(QStringLiteral("button"));
        other.setSize(QSizeF(40, 40));
        QCOMPARE(other.hitTest(20, 20), QStringLiteral("none"));
        QVERIFY(other.subControlRect(QStringLiteral("handle")).isNull());
    }
};

QTEST_MAIN(StyleItemTest)
#include "tst_styleitem.moc"
