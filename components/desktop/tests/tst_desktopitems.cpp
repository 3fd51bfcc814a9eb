// Desktop, CursorArea, ButtonGroup and Globals as QML sees them, on a real
// X screen (1280 x 800 under the test harness).
#include "buttongroup.h"
#include "cursorarea.h"
#include "desktopitem.h"
#include "globals.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

class TestDesktopItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void desktopAttachedProperties();
    void desktopFollowsWorkArea();
    void desktopCannotBeCreated();
    void cursorArea();
    void globalsEnumerations();
    void buttonGroupMembers();
    void buttonGroupClicks_data();
    void buttonGroupClicks();
    void buttonGroupRefreshAndDestroy();

private:
    QObject *create(const QByteArray &body, const QByteArray &imports = "import Qt.labs.Mx 1.0\n");
    QQmlEngine engine;
};

void TestDesktopItems::initTestCase()
{
    const QString reason = QStringLiteral("Do not create objects of type Desktop");
    qmlRegisterUncreatableType<QDesktopItem>("Qt", 4, 7, "Desktop", reason);
    qmlRegisterUncreatableType<QDesktopItem>("QtQuick", 0, 1, "Desktop", reason);
    qmlRegisterType<QCursorArea>("Qt.labs.Mx", 1, 0, "CursorArea");
    qmlRegisterType<QMxButtonGroup>("Qt.labs.Mx", 1, 0, "ButtonGroup");
    qmlRegisterType<QGlobals>("Qt.labs.components", 1, 0, "Globals");
}

QObject *TestDesktopItems::create(const QByteArray &body, const QByteArray &imports)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n" + imports + body, QUrl());
    QObject *o = component.create();
    if (!o)
        qWarning() << component.errorString();
    return o;
}

void TestDesktopItems::desktopAttachedProperties()
{
    QScopedPointer<QObject> o(
        create("Item { property int sw: Desktop.screenWidth; property int sh: Desktop.screenHeight;"
               " property int aw: Desktop.availableWidth; property int count: Desktop.screenCount;"
               " property rect g: Desktop.screenGeometry(0); property rect none: "
               "Desktop.screenGeometry(5) }",
               "import Qt 4.7\n"));
    QVERIFY(o);
    QCOMPARE(o->property("sw").toInt(), 1280);
    QCOMPARE(o->property("sh").toInt(), 800);
    QCOMPARE(o->property("aw").toInt(), 1280);
    QCOMPARE(o->property("count").toInt(), 1);
    QCOMPARE(o->property("g").toRectF(), QRectF(0, 0, 1280, 800));
    QCOMPARE(o->property("none").toRectF(), QRectF());
}

void TestDesktopItems::desktopFollowsWorkArea()
{
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        QSKIP("xprop is not installed");
    QDesktopItem desktop;
    QSignalSpy available(&desktop, &QDesktopItem::availableGeometryChanged);
    // What a window manager publishes for a 40-pixel task bar at the bottom.
    auto setWorkArea = [&](const QString &area) {
        return QProcess::execute(
            xprop, {"-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", area});
    };
    QCOMPARE(setWorkArea("0,0,1280,760"), 0);
    QTRY_COMPARE(desktop.availableHeight(), 760);
    QVERIFY(available.count() >= 1);
    QCOMPARE(desktop.screenWidth(), 1280);
    QCOMPARE(desktop.screenHeight(), 800);

    available.clear();
    QCOMPARE(setWorkArea("0,40,1280,760"), 0); // the bar moves to the top
    QTRY_VERIFY(available.count() >= 1);
    QCOMPARE(desktop.availableGeometry(-1), QRect(0, 40, 1280, 760));
    QCOMPARE(setWorkArea("0,0,1280,800"), 0);
    QTRY_COMPARE(desktop.availableHeight(), 800);
}

void TestDesktopItems::desktopCannotBeCreated()
{
    for (const QByteArray &imports :
         {QByteArray("import Qt 4.7\n"), QByteArray("import QtQuick 0.1 as Old\n")}) {
        QQmlComponent component(&engine);
        const QByteArray type = imports.contains("Old") ? "Old.Desktop" : "Desktop";
        component.setData("import QtQuick 2.15\n" + imports + "Item { " + type + " {} }", QUrl());
        QScopedPointer<QObject> o(component.create());
        QVERIFY(!o);
        QVERIFY2(component.errorString().contains("Do not create objects of type Desktop"),
                 qPrintable(component.errorString()));
    }
}

void TestDesktopItems::cursorArea()
{
    QScopedPointer<QObject> o(create("CursorArea { }"));
    auto *area = qobject_cast<QCursorArea *>(o.data());
    QVERIFY(area);
    QCOMPARE(area->QQuickItem::cursor().shape(), Qt::ArrowCursor); // nothing of its own yet
    QSignalSpy changed(area, &QCursorArea::cursorChanged);

    const struct {
        QCursorArea::Cursor cursor;
        Qt::CursorShape shape;
    } table[] = {
        {QCursorArea::SizeHorCursor, Qt::SizeHorCursor},
        {QCursorArea::SizeVerCursor, Qt::SizeVerCursor},
        {QCursorArea::SizeAllCursor, Qt::SizeAllCursor},
        {QCursorArea::SplitHCursor, Qt::SplitHCursor},
        {QCursorArea::SplitVCursor, Qt::SplitVCursor},
        {QCursorArea::WaitCursor, Qt::WaitCursor},
        {QCursorArea::PointingHandCursor, Qt::PointingHandCursor},
    };
    int emitted = 0;
    for (const auto &row : table) {
        QVERIFY(o->setProperty("cursor", int(row.cursor)));
        QCOMPARE(area->QQuickItem::cursor().shape(), row.shape);
        QCOMPARE(changed.count(), ++emitted);
    }
    area->setCursor(QCursorArea::WaitCursor);
    area->setCursor(QCursorArea::WaitCursor);
    QCOMPARE(changed.count(), emitted + 1);
    QCOMPARE(area->QQuickItem::cursor().shape(), Qt::WaitCursor);

    // The first write of any shape takes effect, the first one included.
    QScopedPointer<QObject> fresh(create("CursorArea { cursor: CursorArea.SizeHorCursor }"));
    QCOMPARE(qobject_cast<QQuickItem *>(fresh.data())->cursor().shape(), Qt::SizeHorCursor);
}

void TestDesktopItems::globalsEnumerations()
{
    QScopedPointer<QObject> o(create("QtObject { property var v: [Globals.Undefined, Globals.Left, "
                                     "Globals.Top, Globals.Right, Globals.Bottom] }",
                                     "import Qt.labs.components 1.0\n"));
    QVERIFY(o);
    QCOMPARE(o->property("v").toList(), (QVariantList{-1, 0, 1, 2, 3}));
}

// A checkable item as the controls declare it: clicking toggles, then reports.
static const QByteArray kCheckable =
    "component Check: Item { property bool checked: false; property bool checkable: true;"
    " signal clicked; function click() { if (checkable) checked = !checked; clicked() } }\n";

void TestDesktopItems::buttonGroupMembers()
{
    QScopedPointer<QObject> o(create("Item { " + kCheckable +
                                     " ButtonGroup { objectName: 'g';"
                                     "  Check { objectName: 'a'; checked: true }"
                                     "  Check { objectName: 'b' }"
                                     "  Check { objectName: 'c'; checked: true;"
                                     "   Check { objectName: 'insideCheckable'; checked: true } }"
                                     "  Item { Item { Check { objectName: 'nested' } } }"
                                     " } }"));
    QVERIFY(o);
    auto *g = o->findChild<QMxButtonGroup *>("g");
    QVERIFY(g);
    QObject *a = o->findChild<QObject *>("a");
    QObject *c = o->findChild<QObject *>("c");
    QCOMPARE(g->checkedItem(), qobject_cast<QQuickItem *>(c));
    QCOMPARE(a->property("checked").toBool(), false);
    // Not a member: its checked state was left alone.
    QCOMPARE(o->findChild<QObject *>("insideCheckable")->property("checked").toBool(), true);

    QObject *nested = o->findChild<QObject *>("nested");
    QSignalSpy changed(g, &QMxButtonGroup::checkedItemChanged);
    QMetaObject::invokeMethod(nested, "click");
    QCOMPARE(g->checkedItem(), qobject_cast<QQuickItem *>(nested));
    QCOMPARE(c->property("checked").toBool(), false);
    QCOMPARE(changed.count(), 1);

    QMetaObject::invokeMethod(o->findChild<QObject *>("insideCheckable"), "click");
    QCOMPARE(g->checkedItem(), qobject_cast<QQuickItem *>(nested));
}

void TestDesktopItems::buttonGroupClicks_data()
{
    QTest::addColumn<bool>("allowNoChecked");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("checkedItem");
    QTest::addColumn<QStringList>("checkedStates"); // a, b, c afterwards
    QTest::addColumn<QStringList>("emitted");

    QTest::newRow("another item takes over")
        << false << "b"
        << "b" << QStringList{"false", "true", "false"} << QStringList{"b"};
    QTest::newRow("clicking the checked item keeps it checked")
        << false << "a"
        << "a" << QStringList{"true", "false", "false"} << QStringList{};
    QTest::newRow("clicking the checked item may empty the group")
        << true << "a"
        << "" << QStringList{"false", "false", "false"} << QStringList{""};
    QTest::newRow("a disabled checkable is ignored")
        << false << "c"
        << "a" << QStringList{"true", "false", "false"} << QStringList{};
}

void TestDesktopItems::buttonGroupClicks()
{
    QFETCH(bool, allowNoChecked);
    QFETCH(QString, click);
    QFETCH(QString, checkedItem);
    QFETCH(QStringList, checkedStates);
    QFETCH(QStringList, emitted);

    QScopedPointer<QObject> o(
        create("ButtonGroup { " + kCheckable +
               " Check { objectName: 'a'; checked: true } Check { objectName: 'b' }"
               " Check { objectName: 'c'; checkable: false } }"));
    QVERIFY(o);
    auto *g = qobject_cast<QMxButtonGroup *>(o.data());
    g->setAllowNoChecked(allowNoChecked);
    QStringList log;
    connect(g, &QMxButtonGroup::checkedItemChanged, this,
            [&](QQuickItem *item) { log << (item ? item->objectName() : QString()); });

    QMetaObject::invokeMethod(o->findChild<QObject *>(click), "click");
    QCOMPARE(g->checkedItem() ? g->checkedItem()->objectName() : QString(), checkedItem);
    QStringList states;
    for (const char *name : {"a", "b", "c"})
        states << (o->findChild<QObject *>(name)->property("checked").toBool() ? "true" : "false");
    QCOMPARE(states, checkedStates);
    QCOMPARE(log, emitted);
}

void TestDesktopItems::buttonGroupRefreshAndDestroy()
{
    QScopedPointer<QObject> o(
        create("ButtonGroup { " + kCheckable +
               " Check { objectName: 'a'; checked: true } Check { objectName: 'b' } }"));
    auto *g = qobject_cast<QMxButtonGroup *>(o.data());
    QVERIFY(g);
    QSignalSpy changed(g, &QMxButtonGroup::checkedItemChanged);

    // Added later: not a member until refresh().
    QQmlComponent late(&engine);
    late.setData(
        "import QtQuick 2.15\nItem { property bool checked: true; property bool checkable: true;"
        " signal clicked }",
        QUrl());
    auto *extra = qobject_cast<QQuickItem *>(late.create());
    QVERIFY(extra);
    extra->setObjectName("late");
    extra->setParentItem(g);
    QCOMPARE(g->checkedItem()->objectName(), QStringLiteral("a"));
    g->refresh();
    QCOMPARE(g->checkedItem(), extra);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(o->findChild<QObject *>("a")->property("checked").toBool(), false);
    g->refresh(); // same result: nothing to report
    QCOMPARE(changed.count(), 1);

    delete extra;
    QCOMPARE(g->checkedItem(), nullptr);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<QQuickItem *>(), nullptr);
    // The remaining members still work after the removal.
    QMetaObject::invokeMethod(o->findChild<QObject *>("b"), "click");
    QCOMPARE(g->checkedItem()->objectName(), QStringLiteral("b"));
}

QTEST_MAIN(TestDesktopItems)
#include "tst_desktopitems.moc"
