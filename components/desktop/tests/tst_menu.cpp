#include "menu.h"
#include "menubar.h"
#include "menuitem.h"
#include "toplevelwindow.h"
#include "windowitem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

class MenuTest : public QObject
{
    Q_OBJECT
    QQmlEngine *m_engine = nullptr;

    QObject *create(const QByteArray &body, QString *error = nullptr)
    {
        QQmlComponent c(m_engine);
        c.setData("import QtQuick 2.15\nimport Qt.labs.Mx 1.0\n" + body, QUrl());
        QObject *obj = c.create();
        if (error)
            *error = c.errorString();
        return obj;
    }

private slots:
    void initTestCase()
    {
        qmlRegisterType<QtMenu>("Qt.labs.Mx", 1, 0, "Menu");
        qmlRegisterType<QtMenuBar>("Qt.labs.Mx", 1, 0, "MenuBar");
        qmlRegisterType<QtMenuItem>("Qt.labs.Mx", 1, 0, "MenuItem");
        qmlRegisterType<QtMenuSeparator>("Qt.labs.Mx", 1, 0, "Separator");
        qmlRegisterType<QWindowItem>("Qt.labs.Mx", 1, 0, "Window");
        qmlRegisterUncreatableType<QtMenuBase>("Qt.labs.Mx", 1, 0, "NativeMenuBase",
                                               QStringLiteral("Do not create objects of type NativeMenuBase"));
        m_engine = new QQmlEngine(this);
    }

    void popupShowsItemsAndReportsTheChosenOne()
    {
        QTopLevelWindow *win = new QTopLevelWindow;
        QPointer<QTopLevelWindow> guard(win);
        win->menuBar()->addMenu(QStringLiteral("File"));
        win->resize(300, 200);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        win->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(win), 10000);
        const int barHeight = win->menuBar()->geometry().height();
        QVERIFY(barHeight > 0);

        QtMenu menu;
        QSignalSpy selected(&menu, &QtMenu::selectedIndexChanged);
        menu.addMenuItem(QStringLiteral("Alpha"));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(menu.selectedIndex(), 0);
        menu.addMenuItem(QStringLiteral("Beta"));
        menu.addMenuItem(QStringLiteral("Gamma"));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(menu.itemTextAt(2), QStringLiteral("Gamma"));
        QCOMPARE(menu.itemTextAt(-1), QString());
        QCOMPARE(menu.itemTextAt(3), QString());

        QSignalSpy hovered(&menu, &QtMenu::hoveredIndexChanged);
        QSignalSpy closed(&menu, &QtMenu::menuClosed);
        menu.showPopup(10.7, 5.2);
        QMenu *native = menu.nativeMenu();
        QTRY_VERIFY_WITH_TIMEOUT(native->isVisible(), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(native));
        QCOMPARE(native->pos(), win->mapToGlobal(QPoint(10, 5 + barHeight)));
        QVERIFY(hovered.count() >= 1);
        QCOMPARE(native->activeAction(), native->actions().at(0));
        // Every entry has a place inside the open menu.
        for (QAction *a : native->actions())
            QVERIFY(native->rect().contains(native->actionGeometry(a)));

        // A second request while open changes nothing.
        const QPoint at = native->pos();
        menu.showPopup(200, 150);
        QCOMPARE(native->pos(), at);

        QTest::keyClick(native, Qt::Key_Down);
        QTest::keyClick(native, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!native->isVisible(), 10000);
        QCOMPARE(menu.selectedIndex(), 1);
        QVERIFY(closed.count() >= 1);
        delete guard.data();
    }

    void indexSettersStoreOutOfRange()
    {
        QtMenu menu;
        for (const char *t : {"a", "b", "c"})
            menu.addMenuItem(QString::fromLatin1(t));
        menu.setSelectedIndex(1);
        QCOMPARE(menu.nativeMenu()->activeAction(), menu.nativeMenu()->actions().at(1));
        QSignalSpy selected(&menu, &QtMenu::selectedIndexChanged);
        menu.setSelectedIndex(7);
        QCOMPARE(menu.selectedIndex(), 7);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(menu.nativeMenu()->activeAction(), menu.nativeMenu()->actions().at(1));
        menu.setSelectedIndex(7);
        QCOMPARE(selected.count(), 2);

        // Triggering an added entry reports its position.
        menu.nativeMenu()->actions().at(2)->trigger();
        QCOMPARE(menu.selectedIndex(), 2);

        QPointer<QObject> entry = menu.findChild<QtMenuItem *>();
        menu.clearMenuItems();
        QVERIFY(entry.isNull());
        QCOMPARE(menu.nativeMenu()->actions().size(), 0);
    }

    void declaredEntries()
    {
        QString error;
        QScopedPointer<QObject> obj(create(
            "Menu { text: 'Edit'\n"
            "  MenuItem { objectName: 'cut'; text: 'Cut'; shortcut: 'Ctrl+X' }\n"
            "  Separator {}\n"
            "  MenuItem { text: 'Mark'; checkable: true; checked: true }\n"
            "  Menu { text: 'More' }\n"
            "}", &error));
        auto *menu = qobject_cast<QtMenu *>(obj.data());
        QVERIFY2(menu, qPrintable(error));
        QCOMPARE(menu->text(), QStringLiteral("Edit"));
        QCOMPARE(menu->nativeMenu()->actions().size(), 4);
        QVERIFY(menu->nativeMenu()->actions().at(1)->isSeparator());
        QCOMPARE(menu->itemTextAt(2), QStringLiteral("Mark"));
        QVERIFY(menu->nativeMenu()->actions().at(2)->isChecked());
        QVERIFY(menu->nativeMenu()->actions().at(3)->menu());

        auto *cut = menu->findChild<QtMenuItem *>(QStringLiteral("cut"));
        QVERIFY(cut);
        QCOMPARE(cut->shortcut(), QStringLiteral("Ctrl+X"));
        QSignalSpy triggered(cut, &QtMenuItem::triggered);
        QSignalSpy selected(menu, &QtMenu::selectedIndexChanged);
        menu->setSelectedIndex(2);
        cut->nativeAction()->trigger();
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(menu->selectedIndex(), 2); // declared entries are not tracked
        QCOMPARE(selected.count(), 1);

        QVERIFY(!create("NativeMenuBase {}", &error));
        QVERIFY2(error.contains(QStringLiteral("Do not create objects of type NativeMenuBase")),
                 qPrintable(error));
    }

    void menuBarFillsTheWindowMenuBar()
    {
        QString error;
        QScopedPointer<QObject> obj(create(
            "Window { width: 200; height: 100\n"
            "  MenuBar { Menu { text: 'File' } Menu { text: 'Help' } }\n"
            "}", &error));
        auto *item = qobject_cast<QWindowItem *>(obj.data());
        QVERIFY2(item, qPrintable(error));
        QMenuBar *native = item->topLevelWindow()->menuBar();
        QCOMPARE(native->actions().size(), 2);
        QCOMPARE(native->actions().at(0)->text(), QStringLiteral("File"));
        QCOMPARE(native->actions().at(1)->text(), QStringLiteral("Help"));

        // A bar outside any window keeps its menus until it moves into one.
        QScopedPointer<QObject> loose(create("Item { MenuBar { Menu { text: 'View' } } }", &error));
        QVERIFY2(loose, qPrintable(error));
        auto *bar = loose->findChild<QtMenuBar *>();
        QVERIFY(bar);
        QVERIFY(!bar->nativeMenuBar());
        QScopedPointer<QObject> other(create("Window { width: 100; height: 80 }", &error));
        auto *otherItem = qobject_cast<QWindowItem *>(other.data());
        bar->setParentItem(otherItem);
        QCOMPARE(bar->nativeMenuBar(), otherItem->topLevelWindow()->menuBar());
        QCOMPARE(bar->nativeMenuBar()->actions().size(), 1);
        QCOMPARE(bar->nativeMenuBar()->actions().at(0)->text(), QStringLiteral("View"));
        bar->setParentItem(nullptr);
    }
};

QTEST_MAIN(MenuTest)
#include "tst_menu.moc"
