// The small published objects: window state, theme flag, text translator,
// input context and the input-method observer on a real text field.
#include "mdeclarativeimobserver.h"
#include "mdeclarativeinputcontext.h"
#include "mtexttranslator.h"
#include "mthemeplugin.h"
#include "mwindowstate.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {
// A catalogue answering text identifiers, as the platform's would.
class IdCatalogue : public QTranslator
{
public:
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        const QByteArray id(sourceText);
        if (id == "qtn_long_short")
            return QStringLiteral("Long form") + QChar(0x9c) + QStringLiteral("Short");
        if (id == "qtn_short_only")
            return QString(QChar(0x9c)) + QStringLiteral("Short");
        if (id == "qtn_plain")
            return QStringLiteral("Plain");
        return QString();
    }
    bool isEmpty() const override { return false; }
};
} // namespace

class TestObjects : public QObject
{
    Q_OBJECT
private slots:
    void windowState();
    void themeInverted();
    void textTranslator_data();
    void textTranslator();
    void simulatedPanel();
    void panelSetters();
    void observerCancelsOverflow_data();
    void observerCancelsOverflow();
};

void TestObjects::windowState()
{
    MWindowState *ws = MWindowState::instance();
    QCOMPARE(ws, MWindowState::instance());
    QCOMPARE(ws->viewModeString(), QStringLiteral("Fullsize"));
    QCOMPARE(ws->viewMode(), MWindowState::Fullsize);
    QCOMPARE(ws->visible(), false);
    QCOMPARE(ws->active(), false);

    QSignalSpy animating(ws, &MWindowState::animatingChanged);
    QSignalSpy active(ws, &MWindowState::activeChanged);
    QSignalSpy visible(ws, &MWindowState::visibleChanged);
    QSignalSpy viewMode(ws, &MWindowState::viewModeChanged);
    ws->setAnimating(true);
    ws->setAnimating(true);
    QCOMPARE(animating.count(), 1);
    ws->setAnimating(false);
    QCOMPARE(animating.count(), 2);
    ws->startSipOrientationChange(2);
    QCOMPARE(active.count() + visible.count() + viewMode.count(), 0);
}

void TestObjects::themeInverted()
{
    MThemePlugin theme;
    QSignalSpy spy(&theme, &MThemePlugin::invertedChanged);
    theme.setInverted(false);
    QCOMPARE(spy.count(), 0);
    theme.setInverted(true);
    theme.setInverted(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(theme.isInverted(), true);
}

void TestObjects::textTranslator_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown id comes back") << "qtn_unknown" << "qtn_unknown";
    QTest::newRow("plain translation") << "qtn_plain" << "Plain";
    QTest::newRow("long form before the separator") << "qtn_long_short" << "Long form";
    QTest::newRow("separator first gives empty") << "qtn_short_only" << "";
}

void TestObjects::textTranslator()
{
    QFETCH(QString, id);
    QFETCH(QString, expected);
    // No platform catalogue exists here: the translator loads nothing and
    // installs itself all the same.
    MTextTranslator translator;
    IdCatalogue catalogue;
    QCoreApplication::installTranslator(&catalogue);
    const QString result = translator.translate(id);
    QCoreApplication::removeTranslator(&catalogue);
    QCOMPARE(result, expected);
}

void TestObjects::simulatedPanel()
{
    MDeclarativeInputContext ic;
    QCOMPARE(ic.softwareInputPanelRect(), QRect());
    QCOMPARE(ic.microFocus(), QRectF(0, 0, 0, 0));

    QStringList order;
    connect(&ic, &MDeclarativeInputContext::softwareInputPanelRectChanged, this, [&] { order << "rect"; });
    connect(&ic, &MDeclarativeInputContext::softwareInputPanelVisibleChanged, this, [&] { order << "visible"; });

    ic.simulateSipOpen();
    QCOMPARE(order, QStringList({"rect", "visible"}));
    QCOMPARE(ic.softwareInputPanelRect(), QRect(0, 0, 240, 240));
    QCOMPARE(ic.softwareInputPanelVisible(), true);
    // No focus widget: the micro focus is the "nothing" rectangle.
    QCOMPARE(ic.microFocus(), QRectF(-1, -1, -1, -1));

    ic.simulateSipOpen();
    QCOMPARE(order.size(), 2);

    ic.simulateSipClose();
    QCOMPARE(order, QStringList({"rect", "visible", "rect", "visible"}));
    QCOMPARE(ic.softwareInputPanelRect(), QRect());
    QCOMPARE(ic.softwareInputPanelVisible(), false);

    // With a focused editor the micro focus is its cursor rectangle.
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Xvfb has no window manager to activate the window.
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == &edit);
    ic.simulateSipOpen();
    const QRectF focus = ic.microFocus();
    QVERIFY(focus.width() > 0 && focus.height() > 0);
}

void TestObjects::panelSetters()
{
    MDeclarativeInputContext ic;
    QSignalSpy event(&ic, &MDeclarativeInputContext::softwareInputPanelEventChanged);
    ic.setSoftwareInputPanelEvent(QVariant(5));
    ic.setSoftwareInputPanelEvent(QVariant(5));
    QCOMPARE(event.count(), 2);

    QSignalSpy visible(&ic, &MDeclarativeInputContext::customSoftwareInputPanelVisibleChanged);
    ic.setCustomSoftwareInputPanelVisible(false);
    ic.setCustomSoftwareInputPanelVisible(true);
    QCOMPARE(visible.count(), 1);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    QCOMPARE(ic.targetInputFor(&component), static_cast<QQuickItem *>(nullptr));
    QQuickItem field;
    QSignalSpy fieldSpy(&ic, &MDeclarativeInputContext::customSoftwareInputPanelTextFieldChanged);
    ic.setCustomSoftwareInputPanelTextField(&field);
    QCOMPARE(fieldSpy.count(), 1);
    QCOMPARE(ic.targetInputFor(&component), &field);
    QCOMPARE(ic.targetInputFor(nullptr), static_cast<QQuickItem *>(nullptr));
    QCOMPARE(ic.setPreeditText("x", 0, 0, 0), false);
}

void TestObjects::observerCancelsOverflow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximumLength");
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<int>("replacementLength");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<bool>("swallowed");

    QTest::newRow("full field, growing preedit") << "0123456789" << 10 << "a" << 0 << false << true;
    QTest::newRow("full field, replacing preedit") << "0123456789" << 10 << "a" << 1 << false << false;
    QTest::newRow("full field with a selection") << "0123456789" << 10 << "a" << 0 << true << false;
    QTest::newRow("room left") << "012345678" << 10 << "a" << 0 << false << false;
}

void TestObjects::observerCancelsOverflow()
{
    QFETCH(QString, text);
    QFETCH(int, maximumLength);
    QFETCH(QString, preedit);
    QFETCH(int, replacementLength);
    QFETCH(bool, selectAll);
    QFETCH(bool, swallowed);

    qmlRegisterType<MDeclarativeIMObserver>("com.meego", 1, 0, "InputMethodObserver");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport com.meego 1.0\n"
                      "TextInput { width: 200; height: 30\n"
                      "  property alias observer: obs\n"
                      "  InputMethodObserver { id: obs } }",
                      QUrl());
    QScopedPointer<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *field = qobject_cast<QQuickItem *>(root.data());
    auto *observer = root->property("observer").value<MDeclarativeIMObserver *>();
    QVERIFY(observer);
    field->setProperty("maximumLength", maximumLength);
    field->setProperty("text", text);
    if (selectAll)
        QMetaObject::invokeMethod(field, "selectAll");

    QSignalSpy preeditSpy(observer, &MDeclarativeIMObserver::preeditChanged);
    QSignalSpy cursorSpy(observer, &MDeclarativeIMObserver::preeditCursorPositionChanged);
    QList<QInputMethodEvent::Attribute> attrs{
        {QInputMethodEvent::Cursor, preedit.length(), 1, QVariant()}};
    QInputMethodEvent ev(preedit, attrs);
    ev.setCommitString(QString(), 0, replacementLength);
    QCoreApplication::sendEvent(field, &ev);

    if (swallowed) {
        QCOMPARE(observer->preedit(), QString());
        QCOMPARE(preeditSpy.count(), 0);
        QCOMPARE(cursorSpy.count(), 0);
        return;
    }
    QCOMPARE(observer->preedit(), preedit);
    QCOMPARE(observer->preeditCursorPosition(), preedit.length());
    QCOMPARE(preeditSpy.count(), 1);
    QCOMPARE(cursorSpy.count(), 1);

    // The same preedit again: no preedit signal, but the cursor repeats.
    QInputMethodEvent again(preedit, attrs);
    again.setCommitString(QString(), 0, replacementLength);
    QCoreApplication::sendEvent(field, &again);
    QCOMPARE(preeditSpy.count(), 1);
    QCOMPARE(cursorSpy.count(), 2);
}

QTEST_MAIN(TestObjects)
#include "tst_objects.moc"
