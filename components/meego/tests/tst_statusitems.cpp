// The implicit-size item and the status enumerations as QML scripts see them.
#include "mdeclarativeimplicitsizeitem.h"
#include "mstatusenums.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml>
#include <QtTest>

class TestStatusItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void implicitSizeEmitsOnlyOnChange();
    void focusableAndPlatformFocusableAreOneFlag();
    void enumerationsInScripts_data();
    void enumerationsInScripts();
    void enumerationHoldersAreUncreatable_data();
    void enumerationHoldersAreUncreatable();

private:
    QQmlEngine engine;
};

void TestStatusItems::initTestCase()
{
    const QString none;
    qmlRegisterUncreatableType<MPageStatus>("com.meego", 1, 0, "PageStatus", none);
    qmlRegisterUncreatableType<MDialogStatus>("com.meego", 1, 0, "DialogStatus", none);
    qmlRegisterUncreatableType<MPageOrientation>("com.meego", 1, 0, "PageOrientation", none);
    qmlRegisterUncreatableType<MToolBarVisibility>("com.meego", 1, 0, "ToolBarVisibility", none);
    qmlRegisterType<MDeclarativeImplicitSizeItem>("com.meego", 1, 0, "ImplicitSizeItem");
}

void TestStatusItems::implicitSizeEmitsOnlyOnChange()
{
    QQmlComponent c(&engine);
    c.setData("import QtQuick 2.15; import com.meego 1.0\n"
              "ImplicitSizeItem { width: implicitWidth }",
              QUrl());
    QScopedPointer<QObject> obj(c.create());
    QVERIFY2(obj, qPrintable(c.errorString()));
    auto *item = qobject_cast<MDeclarativeImplicitSizeItem *>(obj.data());
    QVERIFY(item);
    QSignalSpy w(item, SIGNAL(implicitWidthChanged()));
    QSignalSpy h(item, SIGNAL(implicitHeightChanged()));
    QVERIFY(item->setProperty("implicitWidth", 122));
    QCOMPARE(w.count(), 1);
    QVERIFY(item->setProperty("implicitWidth", 122));
    QCOMPARE(w.count(), 1);
    QCOMPARE(item->width(), 122.0);
    QVERIFY(item->setProperty("implicitHeight", 40));
    QVERIFY(item->setProperty("implicitHeight", 40));
    QCOMPARE(h.count(), 1);
    QCOMPARE(item->implicitHeight(), 40.0);
}

void TestStatusItems::focusableAndPlatformFocusableAreOneFlag()
{
    MDeclarativeImplicitSizeItem item;
    QCOMPARE(item.property("focusable").toBool(), false);
    QSignalSpy spy(&item, &MDeclarativeImplicitSizeItem::platformFocusableChanged);
    item.setProperty("focusable", true);
    QCOMPARE(item.property("platformFocusable").toBool(), true);
    QCOMPARE(spy.count(), 1);
    item.setProperty("platformFocusable", true);
    QCOMPARE(spy.count(), 1);
    item.setProperty("platformFocusable", false);
    QCOMPARE(item.property("focusable").toBool(), false);
    QCOMPARE(spy.count(), 2);
}

void TestStatusItems::enumerationsInScripts_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<int>("value");
    QTest::newRow("DialogStatus.Opening") << "DialogStatus.Opening" << 0;
    QTest::newRow("DialogStatus.Open") << "DialogStatus.Open" << 1;
    QTest::newRow("DialogStatus.Closing") << "DialogStatus.Closing" << 2;
    QTest::newRow("DialogStatus.Closed") << "DialogStatus.Closed" << 3;
    QTest::newRow("PageStatus.Active") << "PageStatus.Active" << 2;
    QTest::newRow("PageStatus.Deactivating") << "PageStatus.Deactivating" << 3;
    QTest::newRow("PageOrientation.LockPrevious") << "PageOrientation.LockPrevious" << 3;
    QTest::newRow("ToolBarVisibility.HiddenImmediately")
        << "ToolBarVisibility.HiddenImmediately" << 2;
}

void TestStatusItems::enumerationsInScripts()
{
    QFETCH(QString, expr);
    QFETCH(int, value);
    QQmlComponent c(&engine);
    c.setData(
        ("import QtQuick 2.15; import com.meego 1.0\nQtObject { property int v: " + expr + " }")
            .toUtf8(),
        QUrl());
    QScopedPointer<QObject> obj(c.create());
    QVERIFY2(obj, qPrintable(c.errorString()));
    QCOMPARE(obj->property("v").toInt(), value);
}

void TestStatusItems::enumerationHoldersAreUncreatable_data()
{
    QTest::addColumn<QString>("type");
    for (const char *t : {"DialogStatus", "PageStatus", "PageOrientation", "ToolBarVisibility"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestStatusItems::enumerationHoldersAreUncreatable()
{
    QFETCH(QString, type);
    QQmlComponent c(&engine);
    c.setData(("import QtQuick 2.15; import com.meego 1.0\n" + type + " {}").toUtf8(), QUrl());
    QScopedPointer<QObject> obj(c.create());
    QVERIFY(!obj);
    QVERIFY(c.isError());
}

QTEST_MAIN(TestStatusItems)
#include "tst_statusitems.moc"
