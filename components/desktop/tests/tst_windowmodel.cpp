// The window model on real top-level windows under Xvfb: the widget window
// around a QQuickWidget (as in the program) and a bare QQuickView.
#include "windowmodel.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

static const char kScene[] =
    "import QtQuick 2.15\nimport Qt.labs.Mx 1.0\n"
    "Item { width: 200; height: 300; WindowModel { objectName: \"wm\" } }\n";

class TestWindowModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stripsFramesOfExistingWindowsOnly();
    void moveFollowsOffsetFromAnchor();
    void resizeFollowsOffsetAndKeepsMinimum();
    void dragsAreIndependent();
    void bareQuickWindowIsMoved();
    void withoutWindowOnlyWarns();

private:
    QUrl sceneUrl();
    QTemporaryDir dir;
    QWidget *main = nullptr;
    QQuickWidget *view = nullptr;
    QMxWindow *wm = nullptr;
};

void TestWindowModel::initTestCase()
{
    qmlRegisterType<QMxWindow>("Qt.labs.Mx", 1, 0, "WindowModel");
}

QUrl TestWindowModel::sceneUrl()
{
    const QString path = dir.filePath(QStringLiteral("scene.qml"));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(kScene);
    return QUrl::fromLocalFile(path);
}

void TestWindowModel::init()
{
    main = new QWidget;
    main->setMinimumSize(260, 590);
    main->resize(300, 600);
    main->move(100, 80);
    auto *layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new QQuickWidget(main);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    layout->addWidget(view);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    view->setSource(sceneUrl());
    QVERIFY2(view->rootObject(),
             qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
    wm = view->rootObject()->findChild<QMxWindow *>("wm");
    QVERIFY(wm);
    // Adding the hint re-creates the native window; wait until it is back.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    main->move(100, 80);
    QTRY_COMPARE(main->pos(), QPoint(100, 80));
}

void TestWindowModel::cleanup()
{
    delete main;
    main = nullptr;
    wm = nullptr;
}

void TestWindowModel::stripsFramesOfExistingWindowsOnly()
{
    QWidget before;
    before.resize(100, 100);
    before.show();
    QVERIFY(QTest::qWaitForWindowExposed(&before));
    QVERIFY(!(before.windowFlags() & Qt::FramelessWindowHint));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl());
    QScopedPointer<QObject> root(component.create());
    QVERIFY(root);

    QVERIFY(before.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(main->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY2(before.isVisible(), "a shown window stays shown when its frame goes");

    QWidget after;
    QVERIFY(!(after.windowFlags() & Qt::FramelessWindowHint));
}

void TestWindowModel::moveFollowsOffsetFromAnchor()
{
    wm->dragPointMove(10, 10); // records the anchor only
    QCOMPARE(main->pos(), QPoint(100, 80));
    wm->dragPointMove(10, 10); // at the anchor: no movement
    QCOMPARE(main->pos(), QPoint(100, 80));
    wm->dragPointMove(30, 25);
    QTRY_COMPARE(main->pos(), QPoint(120, 95));
    wm->dragPointMove(0, 5); // negative offset: left and up
    QTRY_COMPARE(main->pos(), QPoint(110, 90));

    wm->resetMove();
    wm->dragPointMove(50, 50); // a new anchor after the reset
    QCOMPARE(main->pos(), QPoint(110, 90));
    wm->dragPointMove(55, 52);
    QTRY_COMPARE(main->pos(), QPoint(115, 92));
}

void TestWindowModel::resizeFollowsOffsetAndKeepsMinimum()
{
    QTRY_COMPARE(main->size(), QSize(300, 600));
    wm->dragPointResize(5, 5); // the first resize drag records its anchor too
    QCOMPARE(main->size(), QSize(300, 600));
    wm->dragPointResize(45, 25);
    QTRY_COMPARE(main->size(), QSize(340, 620));
    QCOMPARE(main->pos(), QPoint(100, 80));
    wm->dragPointResize(-500, -500);
    QTRY_COMPARE(main->size(), QSize(260, 590));
    QTRY_COMPARE(view->size(), QSize(260, 590));
}

void TestWindowModel::dragsAreIndependent()
{
    wm->dragPointMove(0, 0);
    wm->dragPointResize(0, 0);
    wm->resetResize(); // must not end the move drag
    wm->dragPointMove(7, 3);
    QTRY_COMPARE(main->pos(), QPoint(107, 83));

    wm->dragPointResize(1, 1); // resize drag was reset: records again
    wm->resetMove();           // must not end the resize drag
    wm->dragPointResize(11, 21);
    QTRY_COMPARE(main->size(), QSize(310, 620));
    QCOMPARE(main->pos(), QPoint(107, 83));
}

void TestWindowModel::bareQuickWindowIsMoved()
{
    QQuickView quick;
    quick.setFlags(quick.flags() | Qt::FramelessWindowHint);
    quick.setSource(sceneUrl());
    QObject *root = quick.rootObject();
    QVERIFY(root);
    quick.setMinimumSize(QSize(150, 150));
    quick.setPosition(300, 200);
    quick.show();
    QVERIFY(QTest::qWaitForWindowExposed(&quick));
    auto *model = root->findChild<QMxWindow *>("wm");
    QVERIFY(model);
    model->dragPointMove(0, 0);
    model->dragPointMove(-20, 40);
    QTRY_COMPARE(quick.position(), QPoint(280, 240));
    model->dragPointResize(0, 0);
    model->dragPointResize(-100, -100);
    QTRY_COMPARE(quick.size(), QSize(150, 200));
}

void TestWindowModel::withoutWindowOnlyWarns()
{
    QMxWindow lonely;
    lonely.dragPointMove(0, 0);
    QTest::ignoreMessage(QtWarningMsg, "QMxWindow: no window to move");
    lonely.dragPointMove(5, 5);
    lonely.dragPointResize(0, 0);
    QTest::ignoreMessage(QtWarningMsg, "QMxWindow: no window to resize");
    lonely.dragPointResize(5, 5);
    QCOMPARE(main->pos(), QPoint(100, 80));
}

QTEST_MAIN(TestWindowModel)
#include "tst_windowmodel.moc"
