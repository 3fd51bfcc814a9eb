#ifndef WINDOW_H
#define WINDOW_H

#include <QPoint>
#include <QSize>
#include <QSystemTrayIcon>
#include <QWidget>

class QAction;
class QMenu;
class QQuickItem;
class QVBoxLayout;

// The program's only top-level widget: the frameless, translucent main window
// that hosts the QML view, owns the tray icon and keeps the per-user settings
// store. QML reaches it as mainWindow.
class Window : public QWidget
{
    Q_OBJECT
public:
    static Window *instance();
    // Deletes the window (and the QML view with it); for the end of the run.
    static void destroyInstance();
    // Whether the window looks at the local database before loading the
    // interface; a second instance, whose first one may be writing to it,
    // must not.
    static void setCheckLocalDatabase(bool check);

    // Writes the defaults of the settings store where a value is missing or empty.
    static void seedSettings();
    // Where the window starts on a screen whose work area is available.
    static QPoint initialPosition(const QRect &available);
    // Copies the recording to target without ever losing either file: an
    // existing target is replaced only by a complete copy, and choosing the
    // recording itself changes nothing.
    static bool saveRecordingTo(const QString &recording, const QString &target);

    void setVisible(bool visible) override;

    // False when the local database cannot be had at all; the interface is
    // then not loaded and the program ends.
    bool localDataUsable() const { return dataUsable; }

public slots:
    void setSaveFileDialog(const QString &path);
    int getVersionCode();
    void activate();
    void flashAnimate();
    void setItemCursor(QQuickItem *object, const QString &shape);
    void showMaximizeAndResize();
    void normalize();
    QString getApplicationName();
    void resizeTo(int w, int h);
    void quitApp();
    QString getAgentName();
    QString getLanguage();
    void setLanguage(const QString &value);
    void modifyActionStr(const QString &minStr, const QString &maxStr, const QString &restoreStr,
                         const QString &quitStr, const QString &stayOnTopStr,
                         const QString &windowTitle);
    void reload();
    void loadqml();
    // The local database refused a write (`error` is SQLite's text): logged
    // each time, told to the user once a run.
    void reportStorageFailure(const QString &error);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void setIcon();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void messageClicked();
    void showNormalAndFlag();
    void saveCurrentPosition();
    void stayOnTop(bool flag);

private:
    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    // Once the tray host has placed the icon (or after a bounded wait), the
    // balloon that tells the program is running.
    void showStartBalloon();
    // The QML view and what it loads.
    void createView(QObject *dialer);
    void loadTranslation();
    void loadSource();
    // A damaged database file is put aside before the interface opens it,
    // and the user is told where it went; one that cannot be opened at all
    // is reported (false).
    bool checkLocalDatabase();

    bool dataUsable = true;
    bool storageFailureShown = false;
    QPoint savedPosition;
    QSize savedSize;
    QWidget *viewer = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QAction *minimizeAction = nullptr;
    QAction *maximizeAction = nullptr;
    QAction *restoreAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *stayOnTopAction = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayIconMenu = nullptr;
};

#endif // WINDOW_H
