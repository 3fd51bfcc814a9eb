#pragma once

#include <QObject>
#include <QScopedPointer>

class MDeclarativeScreenPrivate;
class MWindowState;
class QQuickItem;

// The display as QML sees it: a fixed 854x480 display that starts in
// landscape and turns to portrait while the top-level window is minimized.
class MDeclarativeScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Orientation currentOrientation READ currentOrientation NOTIFY currentOrientationChanged)
    Q_PROPERTY(Orientations allowedOrientations READ allowedOrientations WRITE setAllowedOrientations NOTIFY allowedOrientationsChanged)
    Q_PROPERTY(QString orientationString READ orientationString NOTIFY currentOrientationChanged)
    Q_PROPERTY(bool covered READ isCovered NOTIFY coveredChanged)
    Q_PROPERTY(bool keyboardOpen READ isKeyboardOpen NOTIFY keyboardOpenChanged)
    Q_PROPERTY(int width READ width NOTIFY widthChanged)
    Q_PROPERTY(int height READ height NOTIFY heightChanged)
    Q_PROPERTY(int displayWidth READ displayWidth NOTIFY displayChanged)
    Q_PROPERTY(int displayHeight READ displayHeight NOTIFY displayChanged)
    Q_PROPERTY(int rotation READ rotation NOTIFY currentOrientationChanged)
    Q_PROPERTY(bool minimized READ isMinimized WRITE setMinimized NOTIFY minimizedChanged)
    Q_PROPERTY(bool allowSwipe READ allowSwipe WRITE setAllowSwipe NOTIFY allowSwipeChanged)
    Q_PROPERTY(MWindowState *windowState READ windowState CONSTANT)
    Q_PROPERTY(qreal dpi READ dpi NOTIFY displayChanged)
    Q_PROPERTY(DisplayCategory displayCategory READ displayCategory NOTIFY displayChanged)
    Q_PROPERTY(Density density READ density NOTIFY displayChanged)

public:
    enum Orientation {
        Default = 0,
        Portrait = 1,
        Landscape = 2,
        PortraitInverted = 4,
        LandscapeInverted = 8,
        All = 15
    };
    Q_ENUM(Orientation)
    Q_DECLARE_FLAGS(Orientations, Orientation)
    Q_FLAG(Orientations)

    enum DisplayCategory { Small = 0, Normal = 1, Large = 2, ExtraLarge = 3 };
    Q_ENUM(DisplayCategory)

    enum Density { Low = 0, Medium = 1, High = 2, ExtraHigh = 3 };
    Q_ENUM(Density)

    static MDeclarativeScreen *instance();
    ~MDeclarativeScreen() override;

    Orientation currentOrientation() const;
    Orientations allowedOrientations() const;
    QString orientationString() const;
    bool isCovered() const;
    bool isKeyboardOpen() const;
    int width() const;
    int height() const;
    int displayWidth() const;
    int displayHeight() const;
    int rotation() const;
    bool isMinimized() const;
    void setMinimized(bool minimized);
    bool allowSwipe() const;
    void setAllowSwipe(bool allowSwipe);
    MWindowState *windowState() const;
    qreal dpi() const;
    DisplayCategory displayCategory() const;
    Density density() const;

    // The size category for a screen of w x h pixels at the given DPI.
    static DisplayCategory categoryFor(int width, int height, int dpi);
    static Density densityFor(int dpi);

    Q_INVOKABLE void updatePlatformStatusBarRect(QQuickItem *statusBar);

public slots:
    void setAllowedOrientations(Orientations orientations);

signals:
    void currentOrientationChanged();
    void allowedOrientationsChanged();
    void coveredChanged();
    void minimizedChanged();
    void keyboardOpenChanged();
    void displayChanged();
    void widthChanged();
    void heightChanged();
    void allowSwipeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void _q_isCoveredChanged() {}
    void _q_updateOrientationAngle() {}
    void _q_updateIsTvConnected() {}
    void _q_windowAnimationChanged();

private:
    MDeclarativeScreen();
    QScopedPointer<MDeclarativeScreenPrivate> d_ptr;
    Q_DECLARE_PRIVATE(MDeclarativeScreen)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MDeclarativeScreen::Orientations)
