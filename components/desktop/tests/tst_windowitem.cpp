#include "toplevelwindow.h"
#include "windowitem.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <malloc.h>

class WindowItemTest : public QObject
{
    Q_OBJECT

    QQmlEngine *m_engine = nullptr;

    QWindowItem *create(const QByteArray &body, QObject **holder = nullptr)
    {
        QQmlComponent c(m_engine);
        c.setData("import QtQuick 2.15\nimport Qt.labs.Mx 1.0\n" + body, QUrl());
        QObject *obj = c.create();
        if (!obj)
            qWarning() << c.errorString();
        if (holder)
            *holder = obj;
        auto *item = qobject_cast<QWindowItem *>(obj);
        if (!item && obj)
            item = obj->findChild<QWindowItem *>();
        return item;
    }

private slots:
    void initTestCase()
    {
        qmlRegisterType<QWindowItem>("Qt.labs.Mx", 1, 0, "Window");
        m_engine = new QQmlEngine(this);
    }

    void opensRealTopLevelWindowAfterCompletion()
    {
        QWindowItem *item = create("Window { title: 'zk window item probe'; width: 220; height: 140;"
                                   " visible: true;"
                                   " Rectangle { anchors.fill: parent; color: '#ff0000' } }");
        QVERIFY(item);
        QScopedPointer<QWindowItem> owner(item);
        // Shown one turn of the event loop after completion, never at once.
        QVERIFY(!item->isVisible());
        QSignalSpy visibility(item, &QWindowItem::visibilityChanged);
        QTRY_VERIFY_WITH_TIMEOUT(item->isVisible(), 10000);
        QVERIFY(visibility.count() >= 1);
        QTopLevelWindow *win = item->topLevelWindow();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QVERIFY(win->isWindow());
        QCOMPARE(item->width(), 220);
        QCOMPARE(item->title(), QStringLiteral("zk window item probe"));

        // The X server knows a mapped window of that title.
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("zk window item probe")});
        QVERIFY(xdotool.waitForFinished(20000));
        QVERIFY2(!xdotool.readAllStandardOutput().trimmed().isEmpty(), "no mapped X window");

        // Its QML content is drawn inside it.
        const QImage shot = win->view()->grabFramebuffer();
        if (shot.isNull())
            QSKIP("QQuickWidget cannot render here (no OpenGL under this X server)");
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(Qt::red));
    }

    void heightCarriesMenuBarAllowance()
    {
        QWindowItem *item = create("Window {}");
        QScopedPointer<QWindowItem> owner(item);
        QTopLevelWindow *win = item->topLevelWindow();

        win->menuBar()->addMenu(QStringLiteral("File"));
        const int hint = win->menuBar()->sizeHint().height();
        QVERIFY(hint > 0);
        item->setHeight(300);
        QCOMPARE(win->height(), 300 + hint + 1);
        QCOMPARE(item->QQuickItem::height(), 300.0);
        QCOMPARE(item->height(), 300 + hint + 1);

        item->setMinimumWidth(120);
        item->setMaximumWidth(900);
        item->setMinimumHeight(100);
        QCOMPARE(win->minimumWidth(), 120);
        QCOMPARE(win->maximumWidth(), 900);
        QCOMPARE(win->minimumHeight(), 100 + hint + 1);
    }

    void explicitPositionIsKept()
    {
        QWindowItem *item = create("Window { x: 40; y: 50; width: 100; height: 80 }");
        QScopedPointer<QWindowItem> owner(item);
        QVERIFY(item->topLevelWindow()->positionIsDefined());
        QCOMPARE(item->x(), 40);
        QCOMPARE(item->y(), 50);

        QWindowItem *centred = create("Window { width: 100; height: 80 }");
        QScopedPointer<QWindowItem> owner2(centred);
        QVERIFY(!centred->topLevelWindow()->positionIsDefined());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(centred->topLevelWindow()->geometry().center(), screen.center());
    }

    void modalShowsAgainOnlyWhenVisible()
    {
        QWindowItem *item = create("Window { width: 100; height: 80 }");
        QScopedPointer<QWindowItem> owner(item);
        QTopLevelWindow *win = item->topLevelWindow();
        QSignalSpy modality(item, &QWindowItem::modalityChanged);
        item->setModal(true);
        QVERIFY(!win->isVisible());
        QVERIFY(item->modal());
        QCOMPARE(modality.count(), 1);

        item->setModal(false);
        item->setVisible(true);
        QTRY_VERIFY_WITH_TIMEOUT(win->isVisible(), 10000);
        item->setModal(true);
        QVERIFY(win->isVisible());
        QCOMPARE(win->windowModality(), Qt::WindowModal);
        QVERIFY(win->windowFlags() & Qt::WindowStaysOnTopHint);
        item->setModal(false);
        QVERIFY(!(win->windowFlags() & Qt::WindowStaysOnTopHint));

        item->setWindowDecoration(false);
        QVERIFY(!item->windowDecoration());
        QVERIFY(win->isVisible());
        item->setWindowDecoration(true);
        QVERIFY(item->windowDecoration());
    }

    void stateTitleAndClose()
    {
        QWindowItem *item = create("Window { width: 100; height: 80; visible: true }");
        QScopedPointer<QWindowItem> owner(item);
        QPointer<QTopLevelWindow> win = item->topLevelWindow();
        QTRY_VERIFY_WITH_TIMEOUT(win->isVisible(), 10000);
        win->activateWindow();
        QTest::qWaitForWindowActive(win);
        QVERIFY(!(item->windowState() & Qt::WindowActive));

        QSignalSpy title(item, &QWindowItem::titleChanged);
        item->setTitle(QStringLiteral("same"));
        item->setTitle(QStringLiteral("same"));
        QCOMPARE(title.count(), 2);

        item->setClose(true);
        QVERIFY(!item->close());
        // A window without parent deletes itself on close; the item stays usable.
        QTRY_VERIFY_WITH_TIMEOUT(win.isNull(), 10000);
        QVERIFY(!item->isVisible());
        item->setHeight(50);
        QCOMPARE(item->title(), QString());
    }

    void nestedWindowIsChildOfOuter()
    {
        QWindowItem *outer = create("Window { width: 200; height: 150; visible: true;"
                                    " Window { objectName: 'inner'; width: 80; height: 60;"
                                    " visible: true } }");
        QScopedPointer<QWindowItem> owner(outer);
        auto *inner = outer->findChild<QWindowItem *>(QStringLiteral("inner"));
        QVERIFY(inner);
        QTopLevelWindow *innerWin = inner->topLevelWindow();
        QCOMPARE(innerWin->parentWidget(), outer->topLevelWindow());
        QVERIFY(!innerWin->testAttribute(Qt::WA_DeleteOnClose));
        QTRY_VERIFY_WITH_TIMEOUT(outer->isVisible() && inner->isVisible(), 10000);
        QVERIFY(innerWin->isWindow());
        outer->setVisible(false);
        QVERIFY(!inner->isVisible());
    }

    // Every way the outer window goes must take the inner one with it, and
    // leave both items usable.
    void closingOuterTearsDownNestedWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close property") << QStringLiteral("property");
        QTest::newRow("closed like by the user") << QStringLiteral("close");
        QTest::newRow("deleted later") << QStringLiteral("deleteLater");
    }
    void closingOuterTearsDownNestedWindow()
    {
        QFETCH(QString, how);
        QObject *holder = nullptr;
        QWindowItem *outer = create("Window { width: 200; height: 150; visible: true;"
                                    " Window { objectName: 'inner'; width: 80; height: 60; visible: true;"
                                    "  Rectangle { objectName: 'content'; anchors.fill: parent } } }",
                                    &holder);
        QVERIFY(outer);
        QScopedPointer<QObject> owner(holder);
        auto *inner = outer->findChild<QWindowItem *>(QStringLiteral("inner"));
        QVERIFY(inner);
        QPointer<QTopLevelWindow> outerWin = outer->topLevelWindow();
        QPointer<QTopLevelWindow> innerWin = inner->topLevelWindow();
        QTRY_VERIFY_WITH_TIMEOUT(outer->isVisible() && inner->isVisible(), 10000);
        // Freed memory is scribbled over, so that touching anything of the
        // outer window after its destruction fails at once.
        mallopt(M_PERTURB, 0x5a);

        if (how == QLatin1String("property"))
            outer->setClose(true);
        else if (how == QLatin1String("close"))
            outerWin->close();
        else
            outerWin->deleteLater();
        QTRY_VERIFY_WITH_TIMEOUT(outerWin.isNull(), 10000);
        mallopt(M_PERTURB, 0);
        QVERIFY(innerWin.isNull());
        QVERIFY(!inner->isVisible());
        QVERIFY(inner->findChild<QQuickItem *>(QStringLiteral("content")));
        inner->setTitle(QStringLiteral("after"));
        outer->setHeight(40);
    }
};

QTEST_MAIN(WindowItemTest)
#include "tst_windowitem.moc"
