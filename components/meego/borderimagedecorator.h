#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>

class ImageProviderCache;

// Finds the four border widths of the theme image that its target (or,
// without one, its parent item) shows, through the image-provider cache.
class BorderImageDecorator : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int borderTop READ borderTop NOTIFY borderChanged)
    Q_PROPERTY(int borderBottom READ borderBottom NOTIFY borderChanged)
    Q_PROPERTY(int borderLeft READ borderLeft NOTIFY borderChanged)
    Q_PROPERTY(int borderRight READ borderRight NOTIFY borderChanged)
public:
    explicit BorderImageDecorator(QQuickItem *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *item);
    int borderTop() const { return m_borderTop; }
    int borderBottom() const { return m_borderBottom; }
    int borderLeft() const { return m_borderLeft; }
    int borderRight() const { return m_borderRight; }

signals:
    void borderChanged();
    void targetChanged();

public slots:
    void onSourceChanged();

protected:
    void componentComplete() override;

private:
    void updateBorders();
    void connectSource(QQuickItem *item);

    QPointer<QQuickItem> m_target;
    ImageProviderCache *m_cache;
    QUrl m_source;
    int m_borderTop = 0;
    int m_borderBottom = 0;
    int m_borderLeft = 0;
    int m_borderRight = 0;
};
