#pragma once

#include "mdeclarativescreen.h"

#include <QPointF>
#include <QQuickPaintedItem>

class QDBusPendingCallWatcher;

// The system status bar strip. No shared pixmap of a status-bar service
// exists on this platform, so it paints a black bar.
class MDeclarativeStatusBar : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(MDeclarativeScreen::Orientation orientation READ orientation WRITE setOrientation
                   NOTIFY orientationChanged)
public:
    explicit MDeclarativeStatusBar(QQuickItem *parent = nullptr);
    ~MDeclarativeStatusBar() override;

    MDeclarativeScreen::Orientation orientation() const { return m_orientation; }
    void setOrientation(MDeclarativeScreen::Orientation orientation);

    void paint(QPainter *painter) override;
    bool isPressed() const { return m_pressed; }

signals:
    void orientationChanged();

public slots:
    void updateXdamageEventSubscription() {}
    void enablePixmapUpdates() { m_updatesEnabled = true; }
    void disablePixmapUpdates() { m_updatesEnabled = false; }
    void sharedPixmapHandleReceived(QDBusPendingCallWatcher *call) { Q_UNUSED(call) }
    void handlePixmapProviderOnline() { m_providerOnline = true; }
    void handlePixmapProviderOffline() { m_providerOnline = false; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_updatesEnabled = true;
    bool m_pressed = false;
    QPointF m_pressPos;
    bool m_providerOnline = false;
    MDeclarativeScreen::Orientation m_orientation = MDeclarativeScreen::Portrait;
};
