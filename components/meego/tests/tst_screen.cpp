// The screen object: its values, orientation rules and the minimized state
// of a real top-level window under Xvfb. The object is a process singleton,
// so the cases run in order and each starts from landscape.
#include "mdeclarativescreen.h"
#include "mwindowstate.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using S = MDeclarativeScreen;

class TestScreen : public QObject
{
    Q_OBJECT
private slots:
    void initialValues();
    void allowedOrientations_data();
    void allowedOrientations();
    void animationDefersOrientation();
    void categoriesAndDensity_data();
    void categoriesAndDensity();
    void minimizedFollowsTopLevelWindow();
    void writingMinimizedWithoutWindow();

private:
    void backToLandscape();
    QStringList emitted(const QList<QSignalSpy *> &spies) const;
};

void TestScreen::backToLandscape()
{
    S *s = S::instance();
    s->setAllowedOrientations(S::Landscape);
    s->setAllowedOrientations(S::Portrait | S::Landscape);
    QCOMPARE(s->currentOrientation(), S::Landscape);
}

void TestScreen::initialValues()
{
    S *s = S::instance();
    QCOMPARE(s->currentOrientation(), S::Landscape);
    QCOMPARE(s->rotation(), 0);
    QCOMPARE(s->orientationString(), QStringLiteral("Landscape"));
    QCOMPARE(s->width(), 854);
    QCOMPARE(s->height(), 480);
    QCOMPARE(s->displayWidth(), 854);
    QCOMPARE(s->displayHeight(), 480);
    QCOMPARE(int(s->allowedOrientations()), 3);
    QCOMPARE(s->isMinimized(), false);
    QCOMPARE(s->isCovered(), false);
    QCOMPARE(s->isKeyboardOpen(), false);
    QTest::ignoreMessage(QtWarningMsg,
                         "Warning: screen.windowState() is deprecated, use platformWindow property instead");
    QCOMPARE(s->windowState(), MWindowState::instance());
}

void TestScreen::allowedOrientations_data()
{
    QTest::addColumn<int>("allowed");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("orientationString");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("emittedSignals");

    const QStringList turned = {"widthChanged", "heightChanged", "currentOrientationChanged"};
    QTest::newRow("portrait only turns the screen")
        << 1 << int(S::Portrait) << 270 << "Portrait" << QSize(480, 854) << turned;
    QTest::newRow("all keeps landscape")
        << 15 << int(S::Landscape) << 0 << "Landscape" << QSize(854, 480)
        << QStringList{"allowedOrientationsChanged"};
    QTest::newRow("portrait inverted")
        << 4 << int(S::PortraitInverted) << 90 << "PortraitInverted" << QSize(480, 854) << turned;
    QTest::newRow("landscape inverted keeps the landscape size")
        << 8 << int(S::LandscapeInverted) << 180 << "LandscapeInverted" << QSize(854, 480) << turned;
    QTest::newRow("portrait chosen before inverted landscape")
        << (1 | 8) << int(S::Portrait) << 270 << "Portrait" << QSize(480, 854) << turned;
    QTest::newRow("none allowed keeps the orientation")
        << 0 << int(S::Landscape) << 0 << "Landscape" << QSize(854, 480)
        << QStringList{"allowedOrientationsChanged"};
    QTest::newRow("same value changes nothing")
        << 3 << int(S::Landscape) << 0 << "Landscape" << QSize(854, 480) << QStringList();
}

QStringList TestScreen::emitted(const QList<QSignalSpy *> &spies) const
{
    QStringList names;
    for (QSignalSpy *spy : spies)
        if (spy->count())
            names << QString::fromLatin1(spy->signal()).section('(', 0, 0).mid(1);
    return names;
}

void TestScreen::allowedOrientations()
{
    QFETCH(int, allowed);
    QFETCH(int, orientation);
    QFETCH(int, rotation);
    QFETCH(QString, orientationString);
    QFETCH(QSize, size);
    QFETCH(QStringList, emittedSignals);

    backToLandscape();
    S *s = S::instance();
    // The emission order is part of the contract: sizes before orientation.
    QStringList order;
    QMetaObject::Connection c[4] = {
        connect(s, &S::widthChanged, this, [&] { order << "widthChanged"; }),
        connect(s, &S::heightChanged, this, [&] { order << "heightChanged"; }),
        connect(s, &S::currentOrientationChanged, this, [&] { order << "currentOrientationChanged"; }),
        connect(s, &S::allowedOrientationsChanged, this, [&] { order << "allowedOrientationsChanged"; }),
    };
    s->setAllowedOrientations(S::Orientations(allowed));
    for (auto &conn : c)
        disconnect(conn);

    QCOMPARE(order, emittedSignals);
    QCOMPARE(int(s->allowedOrientations()), allowed);
    QCOMPARE(int(s->currentOrientation()), orientation);
    QCOMPARE(s->rotation(), rotation);
    QCOMPARE(s->orientationString(), orientationString);
    QCOMPARE(QSize(s->width(), s->height()), size);
}

void TestScreen::animationDefersOrientation()
{
    backToLandscape();
    S *s = S::instance();
    MWindowState *ws = MWindowState::instance();
    QSignalSpy turned(s, &S::currentOrientationChanged);
    ws->setAnimating(true);
    s->setAllowedOrientations(S::Portrait);
    QCOMPARE(s->currentOrientation(), S::Landscape);
    QCOMPARE(turned.count(), 0);
    ws->setAnimating(false);
    QCOMPARE(s->currentOrientation(), S::Portrait);
    QCOMPARE(turned.count(), 1);
}

void TestScreen::categoriesAndDensity_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("density");

    QTest::newRow("desktop 1920x1080 at 96") << QSize(1920, 1080) << 96 << int(S::ExtraLarge) << int(S::Low);
    QTest::newRow("140 dpi is medium") << QSize(1920, 1080) << 140 << int(S::ExtraLarge) << int(S::Medium);
    QTest::newRow("180 dpi is high") << QSize(480, 640) << 180 << int(S::Normal) << int(S::High);
    QTest::newRow("270 dpi is extra high") << QSize(300, 400) << 270 << int(S::Small) << int(S::ExtraHigh);
    // A 3-4-5 triangle: 450 px diagonal at 100 dpi is exactly 4.5 inches.
    QTest::newRow("exactly 4.5 inches is large") << QSize(270, 360) << 100 << int(S::Large) << int(S::Low);
    QTest::newRow("just under 3.2 inches is small") << QSize(180, 240) << 94 << int(S::Small) << int(S::Low);
}

void TestScreen::categoriesAndDensity()
{
    QFETCH(QSize, pixels);
    QFETCH(int, dpi);
    QFETCH(int, category);
    QFETCH(int, density);
    QCOMPARE(int(S::categoryFor(pixels.width(), pixels.height(), dpi)), category);
    QCOMPARE(int(S::densityFor(dpi)), density);
}

void TestScreen::minimizedFollowsTopLevelWindow()
{
    backToLandscape();
    S *s = S::instance();
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy minimizedSpy(s, &S::minimizedChanged);
    window.setWindowState(Qt::WindowMinimized);
    QTRY_COMPARE(s->isMinimized(), true);
    QCOMPARE(minimizedSpy.count(), 1);
    QCOMPARE(s->currentOrientation(), S::Portrait);
    QCOMPARE(int(s->allowedOrientations()), int(S::Portrait));
    // Allowed orientations cannot be written while minimized.
    s->setAllowedOrientations(S::Landscape);
    QCOMPARE(int(s->allowedOrientations()), int(S::Portrait));

    window.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(s->isMinimized(), false);
    QCOMPARE(minimizedSpy.count(), 2);
    // The saved set (portrait and landscape) holds portrait, so it stays.
    QCOMPARE(int(s->allowedOrientations()), 3);
    QCOMPARE(s->currentOrientation(), S::Portrait);
    QCOMPARE(s->rotation(), 270);
    QCOMPARE(QSize(s->width(), s->height()), QSize(480, 854));

    // Writing minimized=false while minimized asks for the maximized state.
    s->setMinimized(true);
    QTRY_COMPARE(s->isMinimized(), true);
    QVERIFY(window.windowState() & Qt::WindowMinimized);
    s->setMinimized(false);
    QTRY_COMPARE(s->isMinimized(), false);
    QVERIFY(window.windowState() & Qt::WindowMaximized);

    // A child widget's state change is not the top-level window's.
    QWidget child(&window);
    QTest::ignoreMessage(QtCriticalMsg, "State change event from foreign window");
    child.setWindowState(Qt::WindowMinimized);
}

void TestScreen::writingMinimizedWithoutWindow()
{
    // Runs last: the child above left no tracked window behind.
    S *s = S::instance();
    QSignalSpy spy(s, &S::minimizedChanged);
    QTest::ignoreMessage(QtCriticalMsg, "No top level widget set");
    s->setMinimized(true);
    QCOMPARE(s->isMinimized(), false);
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
