#pragma once

#include <QObject>
#include <QScopedPointer>

class MWindowStatePrivate;

// Window state as QML sees it. Only `animating` is ever set, by its users.
class MWindowState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool animating READ animating WRITE setAnimating NOTIFY animatingChanged)
    Q_PROPERTY(ViewMode viewMode READ viewMode NOTIFY viewModeChanged)
    Q_PROPERTY(QString viewModeString READ viewModeString NOTIFY viewModeChanged)
public:
    enum ViewMode { Fullsize = 0, Thumbnail = 1 };
    Q_ENUM(ViewMode)

    static MWindowState *instance();
    ~MWindowState() override;

    bool visible() const;
    bool active() const;
    bool animating() const;
    void setAnimating(bool animating);
    ViewMode viewMode() const;
    QString viewModeString() const;

    Q_INVOKABLE void startSipOrientationChange(int newOrientation);

signals:
    void activeChanged();
    void viewModeChanged();
    void visibleChanged();
    void animatingChanged();

private:
    MWindowState();
    QScopedPointer<MWindowStatePrivate> d_ptr;
    Q_DECLARE_PRIVATE(MWindowState)
};
