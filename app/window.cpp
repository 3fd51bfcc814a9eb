/*
 * A frameless, translucent top-level widget that hosts the QML view, with a tray icon, its menu
 * and window actions, exposed as one process-wide instance that instance() builds after
 * registering the QML types. The constructor runs in a fixed order: it seeds the settings, builds
 * the actions and tray, creates the view, loads the translation, checks the local database, and
 * only when that check passes loads the QML source and shows the tray icon and its start balloon.
 * Settings go through a short-lived QSettings in one group. The remaining methods are the
 * geometry, file-saving, cursor and language helpers that the QML side calls.
 */
#include "window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QQuickItem>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#ifdef ZK_HAVE_CALLENGINE
#include "qmldialer.h"
#endif
#ifdef ZK_HAVE_QMLREGISTRATION
#include "qmlapplicationviewer.h"
#include "qmlregistration.h"
#endif
#include "localdatabase.h"

#include <QQmlEngine>

namespace {

// The single instance. instance() creates it, and destroyInstance() deletes it and clears this
// pointer, so a later instance() builds a fresh window.
Window *theWindow = nullptr;
// Read only inside the constructor, through checkLocalDatabase(), so setCheckLocalDatabase() has
// an effect only when it is called before the first instance().
bool checkDatabaseAtStart = true;

const char organisation[] = "Zorvik Phone";
const char application[] = "Agent";
const char group[] = "AgentName";
const char nameKey[] = "name";
const char languageKey[] = "language";

// Opens its own QSettings on every call, so it sees values that any other writer has stored. The
// fallback is returned when the key is absent, and a non-string value comes back through
// toString().
QString readSetting(const char *key, const QVariant &fallback = QVariant())
{
    QSettings settings{QLatin1String(organisation), QLatin1String(application)};
    settings.beginGroup(QLatin1String(group));
    const QString value = settings.value(QLatin1String(key), fallback).toString();
    settings.endGroup();
    return value;
}

void writeSetting(const char *key, const QString &value)
{
    QSettings settings{QLatin1String(organisation), QLatin1String(application)};
    settings.beginGroup(QLatin1String(group));
    settings.setValue(QLatin1String(key), value);
    settings.endGroup();
}

// The base flags shared by the constructor and stayOnTop(). Toggling stay-on-top rebuilds the
// flags from this set rather than from the window's current flags.
const Qt::WindowFlags frameFlags =
    Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint;

} // namespace

// QML types are registered only on the first call, before the window exists, because the window's
// view loads QML that needs them.
Window *Window::instance()
{
    if (!theWindow) {
#ifdef ZK_HAVE_QMLREGISTRATION
        registerQmlTypes();
#endif
        theWindow = new Window;
    }
    return theWindow;
}

void Window::setCheckLocalDatabase(bool check)
{
    checkDatabaseAtStart = check;
}

void Window::destroyInstance()
{
    delete theWindow;
    theWindow = nullptr;
}

// savedPosition and savedSize hold the geometry from before the last maximize or resizeTo(), and
// normalize() puts it back.
Window::Window(QWidget *parent) : QWidget(parent), savedPosition(0, 0), savedSize(-1, -1)
{
    // Runs first so that getLanguage(), called by loadTranslation() below, already finds "auto" on
    // a first run.
    seedSettings();

    minimizeAction = new QAction(tr("Mi&nimize"), this);
    connect(minimizeAction, &QAction::triggered, this, &QWidget::hide);
    maximizeAction = new QAction(tr("Ma&ximize"), this);
    connect(maximizeAction, &QAction::triggered, this, &Window::showMaximizeAndResize);
    restoreAction = new QAction(tr("&Restore"), this);
    connect(restoreAction, &QAction::triggered, this, &QWidget::showNormal);
    quitAction = new QAction(tr("Quit"), this);
    connect(quitAction, &QAction::triggered, qApp, &QCoreApplication::quit);
    stayOnTopAction = new QAction(tr("Stay On Top"), this);
    stayOnTopAction->setCheckable(true);
    minimizeAction->setObjectName(QStringLiteral("minimizeAction"));
    maximizeAction->setObjectName(QStringLiteral("maximizeAction"));
    restoreAction->setObjectName(QStringLiteral("restoreAction"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    stayOnTopAction->setObjectName(QStringLiteral("stayOnTopAction"));
    stayOnTopAction->setChecked(false);
    connect(stayOnTopAction, &QAction::toggled, this, &Window::stayOnTop);

    trayIconMenu = new QMenu(this);
    trayIconMenu->addAction(stayOnTopAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(quitAction);
    trayIconMenu->setStyleSheet(QStringLiteral("background-color: #ABABAB;border: 1px solid black;"));
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayIcon->setContextMenu(trayIconMenu);
    trayIcon->setToolTip(tr("Ro Ruzed"));
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, &Window::messageClicked);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &Window::iconActivated);

    // Created here without a parent; setLayout() installs it once the viewer has been added.
    mainLayout = new QVBoxLayout;

    QObject *dialer = nullptr;
#ifdef ZK_HAVE_CALLENGINE
    dialer = QMLDialer::instance(qApp);
#endif
    createView(dialer);
    loadTranslation();
    // When this is false, the QML source is never loaded and the tray icon is never shown.
    dataUsable = checkLocalDatabase();
    if (dataUsable)
        loadSource();

    setWindowFlags(frameFlags);
    setAttribute(Qt::WA_TranslucentBackground);
    // Only the window and its view: a bare rule would cascade into every
    // child widget, the dialogs opened over the window too, and leave them
    // black with unreadable texts.
    setStyleSheet(QStringLiteral("Window, QQuickWidget { background: transparent; }"));

    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(viewer, 0);
    setLayout(mainLayout);

    setIcon();
    if (dataUsable) {
        trayIcon->show();
        showStartBalloon();
    }

    // The 130 and 295 subtracted in initialPosition() are half of this 260 by 590, so the window
    // lands centred in the work area's size.
    setMinimumSize(260, 590);
    resize(260, 590);
    move(initialPosition(QGuiApplication::primaryScreen()->availableGeometry()));
}

Window::~Window()
{
    // The view goes first, while this window is still whole, and out of
    // sight before it goes. Its QML engine stops the worker-script thread
    // with the event loop turning, and whatever input waits then is
    // delivered: the release of the Return that confirmed Quit, clicks made
    // while the program left the SIP server. A window already in its
    // destructor has no receiver for a key, and a view half destroyed would
    // take a click and the focus with it; hidden, the view takes neither
    // and the window lets them pass.
    viewer->hide();
    delete viewer;
    viewer = nullptr;
}

// Polls the tray icon's geometry every 20 ms for at most 5000 / 20 = 250 looks, about five
// seconds, before the balloon is shown.
void Window::showStartBalloon()
{
    // The tray host takes the icon in a moment after show(); until then the
    // icon stands at the screen's corner, and a balloon shown now would
    // point there. A tray that tells no geometry at all has nothing to wait for.
    const QRect unplaced = trayIcon->geometry();
    const int look = 20;
    const int looks = 5000 / look;
    auto *wait = new QTimer(this);
    wait->setInterval(look);
    connect(wait, &QTimer::timeout, this, [this, wait, unplaced, left = looks]() mutable {
        const QRect now = trayIcon->geometry();
        // Waiting goes on only while the geometry is valid, still at its first top-left, and looks
        // remain. An invalid geometry ends the wait at the first tick, and --left is evaluated
        // only when the first two tests hold.
        if (now.isValid() && now.topLeft() == unplaced.topLeft() && --left > 0)
            return;
        wait->stop();
        wait->deleteLater();
        // The balloon is skipped if the tray icon was hidden while the timer waited, for instance
        // by quitApp().
        if (trayIcon->isVisible())
            trayIcon->showMessage(tr("Zk"), tr("Ro Ruzed is running"), QSystemTrayIcon::Information,
                                  5000);
    });
    wait->start();
}

// Without QML registration the viewer is a plain placeholder widget. Every static_cast to
// QmlApplicationViewer in this file is compiled only under that same macro, so each one meets a
// real viewer.
void Window::createView(QObject *dialer)
{
#ifdef ZK_HAVE_QMLREGISTRATION
    viewer = new QmlApplicationViewer(dialer, this);
#else
    Q_UNUSED(dialer);
    viewer = new QWidget(this);
#endif
}

void Window::loadTranslation()
{
#ifdef ZK_HAVE_QMLREGISTRATION
    auto *view = static_cast<QmlApplicationViewer *>(viewer);
    const QString language = getLanguage();
    // "auto" is the value that seedSettings() stores. Any other string is handed to
    // loadtranslatefile() unchanged.
    if (language == QLatin1String("auto"))
        view->loadSystemTranslation(QStringLiteral("qml/zk/vudededider"));
    else
        view->loadtranslatefile(language);
#endif
}

// Returns false only when the database is Unavailable. A damaged file, whether it could be moved
// aside or not, still lets startup continue.
bool Window::checkLocalDatabase()
{
#ifdef ZK_HAVE_QMLREGISTRATION
    if (!checkDatabaseAtStart)
        return true;
    const QString storage =
        static_cast<QmlApplicationViewer *>(viewer)->engine()->offlineStoragePath();
    const QString path = LocalDatabase::filePath(storage);
    // The offline storage lies two levels below the program's data folder.
    const QString dataFolder = QDir::cleanPath(storage + QStringLiteral("/../.."));
    QString why;
    LocalDatabase::State state = LocalDatabase::State::Unavailable;
    // The check runs only if the folders could be prepared. Otherwise the state stays Unavailable,
    // and why holds the reason from prepareFolders().
    if (LocalDatabase::prepareFolders(dataFolder, path, &why))
        state = LocalDatabase::check(path, &why);
    if (state == LocalDatabase::State::Unavailable) {
        // Without its database the interface cannot even show the log-in
        // page; better to say so and leave than to stand there empty.
        qWarning("Local database %s cannot be opened: %s", qPrintable(path), qPrintable(why));
        // No parent: the window is still being constructed and is not shown yet.
        QMessageBox::critical(nullptr, tr("Local data unavailable"),
                              tr("The local database of call history, contacts and saved "
                                 "accounts cannot be opened:\n%1\n\n%2\n\n"
                                 "The program cannot run without it and will close.")
                                  .arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    if (state != LocalDatabase::State::Damaged)
        return true;
    qWarning("Local database %s cannot be used: %s", qPrintable(path), qPrintable(why));
    const QString kept = LocalDatabase::moveAside(path, QDateTime::currentDateTime());
    // An empty result means the move failed. Startup still goes on, with the damaged file left
    // where it is.
    if (kept.isEmpty()) {
        qWarning("Local database %s could not be moved aside", qPrintable(path));
        QMessageBox::warning(nullptr, tr("Local data damaged"),
                             tr("The local database of call history, contacts and saved accounts "
                                "is damaged and could not be moved aside:\n%1")
                                 .arg(QDir::toNativeSeparators(path)));
        return true;
    }
    qWarning("Local database moved aside to %s; starting with a fresh one", qPrintable(kept));
    QMessageBox::warning(nullptr, tr("Local data reset"),
                         tr("The local database could not be read. Call history, contacts, messages "
                            "and saved accounts on this computer have been reset.\n\n"
                            "The old file was kept as:\n%1")
                             .arg(QDir::toNativeSeparators(kept)));
#endif
    // Without QML registration nothing is checked and the database always counts as usable.
    return true;
}

void Window::loadSource()
{
#ifdef ZK_HAVE_QMLREGISTRATION
    static_cast<QmlApplicationViewer *>(viewer)->setSource(
        QUrl(QStringLiteral("qrc:/qml/zk/vudededider/main.qml")));
#endif
}

// An empty stored value counts as missing and is overwritten with the default.
void Window::seedSettings()
{
    if (readSetting(nameKey).isEmpty())
        writeSetting(nameKey, QStringLiteral("1"));
    if (readSetting(languageKey).isEmpty())
        writeSetting(languageKey, QStringLiteral("auto"));
}

// QRect's right() and bottom() are inclusive, hence the +1 in each size. For example, a 1920 by
// 1040 area gives w = 1920 and h = 1040, so the window goes to (830, 225).
QPoint Window::initialPosition(const QRect &available)
{
    // The work area's own offset is deliberately not added.
    const int w = available.right() - available.left() + 1;
    const int h = available.bottom() - available.top() + 1;
    return QPoint(w / 2 - 130, h / 2 - 295);
}

// Fails when the source is not a regular file. When the target already exists and resolves to the
// same canonical file, nothing is copied and the call succeeds.
bool Window::saveRecordingTo(const QString &recording, const QString &target)
{
    const QFileInfo source(recording);
    const QFileInfo destination(target);
    if (!source.isFile())
        return false;
    if (destination.exists() && source.canonicalFilePath() == destination.canonicalFilePath())
        return true;

    QFile in(recording);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The copy goes to a temporary file that replaces the target only once it
    // is complete, so a failed copy leaves an existing target untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        // Reads until read() returns 0 at the end of the file. A negative read or a short write
        // cancels, so the temporary file is discarded.
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 || out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    // Commit moves the finished temporary file over the target, and its result is the method's
    // result.
    return out.commit();
}

// The action states are refreshed on every show and hide: Maximize is off while maximized, and
// Restore is on when maximized or hidden.
void Window::setVisible(bool visible)
{
    minimizeAction->setEnabled(visible);
    maximizeAction->setEnabled(!isMaximized());
    restoreAction->setEnabled(isMaximized() || !visible);
    QWidget::setVisible(visible);
}

// While the tray icon is visible, closing only hides the window. The application then ends through
// the tray's Quit action or quitApp().
void Window::closeEvent(QCloseEvent *event)
{
    if (trayIcon->isVisible()) {
        setVisible(false);
        event->ignore();
    } else {
        event->accept();
    }
}

// The path is appended to the working directory as it stands, so it needs a leading separator. The
// recording is always tmpfiles/record.wav under that directory, and the caller gets no result
// back.
void Window::setSaveFileDialog(const QString &path)
{
    const QString cwd = QDir::currentPath();
    const QString startDir = cwd + path;
    const QString recording = cwd + tr("/tmpfiles/record.wav");
    const QString target = QFileDialog::getSaveFileName(this, tr("Save Audio Record"), startDir,
                                                        QStringLiteral("Wav Files (*.wav)"));
    if (!target.isEmpty())
        saveRecordingTo(recording, target);
}

int Window::getVersionCode()
{
    return 1;
}

void Window::activate()
{
    activateWindow();
}

void Window::flashAnimate()
{
    QApplication::alert(this);
}

// An empty shape removes the item's cursor, and a name not found in the table falls back to the
// arrow.
void Window::setItemCursor(QQuickItem *object, const QString &shape)
{
    if (!object) {
        qWarning("ObControllerView::setItemCursor invalid QGraphicsObject");
        return;
    }
    if (shape.isEmpty()) {
        object->unsetCursor();
        return;
    }
    static const struct {
        const char *name;
        Qt::CursorShape shape;
    } shapes[] = {
        {"PointingHandCursor", Qt::PointingHandCursor}, {"ArrowCursor", Qt::ArrowCursor},
        {"IBeamCursor", Qt::IBeamCursor},               {"BlankCursor", Qt::BlankCursor},
        {"SizeAllCursor", Qt::SizeAllCursor},           {"SizeFDiagCursor", Qt::SizeFDiagCursor},
    };
    Qt::CursorShape cursor = Qt::ArrowCursor;
    for (const auto &entry : shapes) {
        if (shape == QLatin1String(entry.name)) {
            cursor = entry.shape;
            break;
        }
    }
    object->setCursor(cursor);
}

// Saves the current geometry first so that normalize() can return to it, then fills the primary
// screen's available area.
void Window::showMaximizeAndResize()
{
    saveCurrentPosition();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    move(area.topLeft());
    resize(area.size());
}

// Restores whatever geometry was saved last, whether by showMaximizeAndResize() or by resizeTo().
void Window::normalize()
{
    move(savedPosition);
    resize(savedSize);
}

// Keeps the text before the first dot of the executable's name: "agent.exe" gives "agent", and
// "my.app.exe" gives "my".
QString Window::getApplicationName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
}

// A -1 keeps that dimension as it is. When both are -1, the h test wins, giving (-1, height()),
// and the clamp to the minimum size then raises the width to at least 260.
void Window::resizeTo(int w, int h)
{
    saveCurrentPosition();
    QSize target(w, h);
    if (h == -1)
        target = QSize(w, height());
    else if (w == -1)
        target = QSize(width(), h);
    target = target.expandedTo(minimumSize()).boundedTo(maximumSize());
    // Growing to the right or down may push the title bar's buttons off the
    // screen; the window then moves back just as far as it needs to.
    QScreen *screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                  : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        QPoint at = pos();
        // For example, with an area spanning x 0 to 1919, x = 1800 and a width of 260: 2060 >
        // 1920, so x becomes max(0, 1660) = 1660. The max keeps the left edge on screen when the
        // window is wider than the area.
        if (at.x() + target.width() > area.right() + 1)
            at.setX(std::max(area.left(), area.right() + 1 - target.width()));
        if (at.y() + target.height() > area.bottom() + 1)
            at.setY(std::max(area.top(), area.bottom() + 1 - target.height()));
        if (at != pos())
            move(at);
    }
    resize(target);
}

void Window::quitApp()
{
    trayIcon->hide();
    QCoreApplication::quit();
}

QString Window::getAgentName()
{
    return readSetting(nameKey, QStringLiteral("1"));
}

QString Window::getLanguage()
{
    return readSetting(languageKey);
}

void Window::setLanguage(const QString &value)
{
    writeSetting(languageKey, value);
}

void Window::modifyActionStr(const QString &minStr, const QString &maxStr,
                             const QString &restoreStr, const QString &quitStr,
                             const QString &stayOnTopStr, const QString &windowTitle)
{
    minimizeAction->setText(minStr);
    maximizeAction->setText(maxStr);
    restoreAction->setText(restoreStr);
    stayOnTopAction->setText(stayOnTopStr);
    quitAction->setText(quitStr);
    setWindowTitle(windowTitle);
}

void Window::reload()
{
    // Deferred: the QML handler asking for it is destroyed by the reload.
    QMetaObject::invokeMethod(this, "loadqml", Qt::QueuedConnection);
}

// Reached by name through a queued invokeMethod, so it must stay invokable under the name
// "loadqml". It reloads the translation before the source so the new QML picks up the current
// language.
void Window::loadqml()
{
    loadTranslation();
    loadSource();
    mainLayout->removeWidget(viewer);
    mainLayout->addWidget(viewer, 0);
    setIcon();
    trayIcon->show();
    trayIcon->hide();
    trayIcon->show();
    setWindowTitle(tr("Ro Ruzed"));
}

// Every failure is logged, but the dialog appears only once in the window's lifetime, through
// storageFailureShown.
void Window::reportStorageFailure(const QString &error)
{
    QString path;
#ifdef ZK_HAVE_QMLREGISTRATION
    path = LocalDatabase::filePath(
        static_cast<QmlApplicationViewer *>(viewer)->engine()->offlineStoragePath());
#endif
    qWarning("Local database %s refused a write: %s", qPrintable(path), qPrintable(error));
    if (storageFailureShown)
        return;
    storageFailureShown = true;
    // Not modal: it may come from a handler in the middle of a call's end.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Local data not saved"),
                                tr("Call history, contacts or settings could not be saved in the "
                                   "local database:\n%1\n\n%2\n\nThe program goes on; what "
                                   "could not be saved is lost.")
                                    .arg(QDir::toNativeSeparators(path), error),
                                QMessageBox::Ok);
    // Nothing else holds the box, so it deletes itself when it is dismissed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void Window::setIcon()
{
    const QIcon icon(QStringLiteral(":/images/36.png"));
    trayIcon->setIcon(icon);
    setWindowIcon(icon);
}

// A single click and a double click both bring the window back. Context clicks are left to the
// tray menu.
void Window::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger:
        showNormal();
        activateWindow();
        break;
    default:
        break;
    }
}

void Window::messageClicked()
{
    QMessageBox::information(nullptr, tr("Systray"),
                             tr("Sorry, I already gave what help I could.\n"
                                "Maybe you should try asking a human?"),
                             QMessageBox::Ok);
}

// Clears the window state after showNormal(), so no maximized or minimized state is left set.
void Window::showNormalAndFlag()
{
    showNormal();
    setWindowState(Qt::WindowNoState);
}

// Records the client area's origin in screen coordinates together with the current size.
void Window::saveCurrentPosition()
{
    savedPosition = mapToGlobal(QPoint(0, 0));
    savedSize = size();
}

// setWindowFlags() hides a widget that is already shown, so the window is shown and activated
// again afterwards, which also leaves it in the normal state.
void Window::stayOnTop(bool flag)
{
    Qt::WindowFlags flags = frameFlags;
    if (flag)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    showNormal();
    activateWindow();
}
