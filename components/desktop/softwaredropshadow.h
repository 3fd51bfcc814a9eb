#ifndef ZK_SOFTWAREDROPSHADOW_H
#define ZK_SOFTWAREDROPSHADOW_H

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSharedPointer>

class QQuickItemGrabResult;

// A drop shadow that needs no shader: the shape of an item is taken once
// per size (and again when the item says its look changed), blurred on the
// processor, tinted and painted as an image, offset under the item. It lies in
// this item's coordinates, which are meant to be those of the shape item
// (the effect fills the item it shadows).
//
// The source is either the item itself, when the shadow stands beside it
// and the item draws itself, or the capture a layer hands its effect, when
// the item is drawn only through the effect: the shadow then also draws the
// item over itself, as the image taken with its shape (so such an item
// shows a change of its look when its size, image, colour or corner radius
// changes).
class SoftwareDropShadow : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal xOffset READ xOffset WRITE setXOffset NOTIFY offsetChanged)
    Q_PROPERTY(qreal yOffset READ yOffset WRITE setYOffset NOTIFY offsetChanged)
    // Times the shape was blurred, for tests.
    Q_PROPERTY(int blurCount READ blurCount NOTIFY shadowChanged)
public:
    explicit SoftwareDropShadow(QQuickItem *parent = nullptr);
    ~SoftwareDropShadow() override;

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal xOffset() const { return m_xOffset; }
    void setXOffset(qreal offset);
    qreal yOffset() const { return m_yOffset; }
    void setYOffset(qreal offset);
    int blurCount() const { return m_blurCount; }

    // The alpha of image blurred by a Gaussian of the given radius (the
    // deviation Qt's graphical effects use for it), on a canvas grown by the
    // radius on every side. Public for the tests.
    static QImage blurredAlpha(const QImage &image, int radius);

Q_SIGNALS:
    void sourceChanged();
    void blurRadiusChanged();
    void colorChanged();
    void offsetChanged();
    void shadowChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private Q_SLOTS:
    void shapeChanged();

private:
    QQuickItem *shapeItem() const;
    bool drawsCapture() const;
    void requestShape();
    void takeShape();
    void tint();
    void place();

    QPointer<QQuickItem> m_source;
    QPointer<QQuickItem> m_watched;
    qreal m_blurRadius = 1;
    QColor m_color = QColor(63, 63, 63, 180);
    qreal m_xOffset = 8;
    qreal m_yOffset = 8;

    QSharedPointer<QQuickItemGrabResult> m_grab;
    bool m_regrab = false;
    QSize m_blurredSize;  // the shape size the blur was made for
    int m_blurredRadius = -1;
    QImage m_alpha;       // blurred shape, alpha only
    QImage m_shadow;      // m_alpha tinted with the colour
    QImage m_itemImage;   // the item as taken, when only the effect draws it
    QQuickItem *m_shadowPart = nullptr; // children drawing the two images
    QQuickItem *m_itemPart = nullptr;
    int m_blurCount = 0;
};

#endif
