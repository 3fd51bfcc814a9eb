#include "softwaredropshadow.h"

#include "grabonscreen.h"

#include <QMetaMethod>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QVector>
#include <QtMath>

namespace {

// One image of the shadow, drawn by a painter: the raster renderer draws
// that whatever state its render context is in (a view inside a widget may
// have none that makes textures).
class ImagePart : public QQuickPaintedItem
{
public:
    explicit ImagePart(QQuickItem *parent)
        : QQuickPaintedItem(parent)
    {
    }
    void setImage(const QImage &image, const QPointF &at)
    {
        m_image = image;
        setPosition(at);
        setSize(image.size());
        setVisible(!image.isNull());
        update();
    }
    void paint(QPainter *painter) override
    {
        if (!m_image.isNull())
            painter->drawImage(QPointF(0, 0), m_image);
    }

private:
    QImage m_image;
};

// The signals by which the usual shape items say that they look different:
// an image loaded or replaced, a colour or a corner radius changed.
const char *const lookSignals[] = {"statusChanged", "sourceChanged", "colorChanged", "radiusChanged"};

} // namespace

SoftwareDropShadow::SoftwareDropShadow(QQuickItem *parent)
    : QQuickItem(parent)
{
}

SoftwareDropShadow::~SoftwareDropShadow() = default;

void SoftwareDropShadow::setSource(QQuickItem *source)
{
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source && drawsCapture())
        connect(m_source, SIGNAL(sourceItemChanged()), this, SLOT(shapeChanged()));
    shapeChanged();
    emit sourceChanged();
}

void SoftwareDropShadow::setBlurRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_blurRadius))
        return;
    m_blurRadius = radius;
    m_blurredSize = QSize();
    requestShape();
    emit blurRadiusChanged();
}

void SoftwareDropShadow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    tint();
    place();
    emit colorChanged();
}

void SoftwareDropShadow::setXOffset(qreal offset)
{
    if (qFuzzyCompare(offset, m_xOffset))
        return;
    m_xOffset = offset;
    place();
    emit offsetChanged();
}

void SoftwareDropShadow::setYOffset(qreal offset)
{
    if (qFuzzyCompare(offset, m_yOffset))
        return;
    m_yOffset = offset;
    place();
    emit offsetChanged();
}

bool SoftwareDropShadow::drawsCapture() const
{
    return m_source && m_source->inherits("QQuickShaderEffectSource");
}

QQuickItem *SoftwareDropShadow::shapeItem() const
{
    if (drawsCapture())
        return m_source->property("sourceItem").value<QQuickItem *>();
    return m_source;
}

void SoftwareDropShadow::shapeChanged()
{
    // Watch the item whose shape is taken; it changes with the source.
    QQuickItem *shape = shapeItem();
    if (shape != m_watched) {
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        m_watched = shape;
        if (shape) {
            connect(shape, &QQuickItem::widthChanged, this, &SoftwareDropShadow::requestShape);
            connect(shape, &QQuickItem::heightChanged, this, &SoftwareDropShadow::requestShape);
            connect(shape, &QQuickItem::windowChanged, this, &SoftwareDropShadow::requestShape);
            const QMetaObject *mo = shape->metaObject();
            const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("shapeChanged()"));
            for (int i = 0; i < mo->methodCount(); ++i) {
                const QMetaMethod m = mo->method(i);
                if (m.methodType() != QMetaMethod::Signal)
                    continue;
                for (const char *name : lookSignals)
                    if (m.name() == name)
                        connect(shape, m, this, slot);
            }
        }
    }
    m_blurredSize = QSize();
    requestShape();
}

void SoftwareDropShadow::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window)
        requestShape();
}

void SoftwareDropShadow::requestShape()
{
    QQuickItem *shape = shapeItem();
    QQuickWindow *win = window();
    if (!shape || !win || !shape->window())
        return;
    const QSize size(qCeil(shape->width()), qCeil(shape->height()));
    if (size.isEmpty()) {
        if (!m_alpha.isNull()) {
            m_alpha = QImage();
            m_itemImage = QImage();
            tint();
            place();
        }
        return;
    }
    // One blur per size and look: a move or a repeated size costs nothing.
    if (size == m_blurredSize && m_blurredRadius == qMax(0, qRound(m_blurRadius)))
        return;
    if (m_grab) {
        m_regrab = true;
        return;
    }
    m_grab = grabOnScreen(win, shape, size, this, &SoftwareDropShadow::requestShape);
    if (!m_grab)
        return;
    m_blurredSize = size;
    connect(m_grab.data(), &QQuickItemGrabResult::ready, this, &SoftwareDropShadow::takeShape);
}

void SoftwareDropShadow::takeShape()
{
    if (!m_grab)
        return;
    const QImage shape = m_grab->image();
    m_grab.reset();
    const int radius = qMax(0, qRound(m_blurRadius));
    m_alpha = shape.isNull() ? QImage() : blurredAlpha(shape, radius);
    m_blurredRadius = radius;
    ++m_blurCount;
    m_itemImage = drawsCapture() ? shape : QImage();
    tint();
    place();
    emit shadowChanged();
    if (m_regrab) {
        m_regrab = false;
        m_blurredSize = QSize();
        requestShape();
    }
}

void SoftwareDropShadow::tint()
{
    if (m_alpha.isNull()) {
        m_shadow = QImage();
        return;
    }
    m_shadow = QImage(m_alpha.size(), QImage::Format_ARGB32_Premultiplied);
    const int r = m_color.red();
    const int g = m_color.green();
    const int b = m_color.blue();
    const int a = m_color.alpha();
    for (int y = 0; y < m_alpha.height(); ++y) {
        const uchar *in = m_alpha.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(m_shadow.scanLine(y));
        for (int x = 0; x < m_alpha.width(); ++x)
            out[x] = qPremultiply(qRgba(r, g, b, (a * in[x] + 127) / 255));
    }
}

QImage SoftwareDropShadow::blurredAlpha(const QImage &image, int radius)
{
    const int pad = qMax(0, radius);
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width() + 2 * pad;
    const int h = src.height() + 2 * pad;
    QVector<float> plane(w * h, 0.0f);
    for (int y = 0; y < src.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x)
            plane[(y + pad) * w + x + pad] = float(qAlpha(line[x]));
    }
    if (radius > 0) {
        // The deviation Qt's graphical effects give a blur of this radius,
        // so that both renderers draw the same shadow.
        const double deviation = (radius + 1) / 3.3333;
        QVector<float> kernel(2 * radius + 1);
        double sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += kernel[i + radius] = float(qExp(-(i * i) / (2 * deviation * deviation)));
        for (float &k : kernel)
            k = float(k / sum);
        QVector<float> pass(w * h, 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float v = 0;
                for (int i = qMax(-radius, -x); i <= qMin(radius, w - 1 - x); ++i)
                    v += kernel[i + radius] * plane[y * w + x + i];
                pass[y * w + x] = v;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float v = 0;
                for (int i = qMax(-radius, -y); i <= qMin(radius, h - 1 - y); ++i)
                    v += kernel[i + radius] * pass[(y + i) * w + x];
                plane[y * w + x] = v;
            }
    }
    QImage out(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        uchar *line = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = uchar(qBound(0, qRound(plane[y * w + x]), 255));
    }
    return out;
}

void SoftwareDropShadow::place()
{
    if (!m_shadowPart) {
        m_shadowPart = new ImagePart(this);
        m_itemPart = new ImagePart(this);
    }
    const int pad = (m_shadow.width() - m_blurredSize.width()) / 2;
    static_cast<ImagePart *>(m_shadowPart)->setImage(m_shadow, QPointF(m_xOffset - pad, m_yOffset - pad));
    static_cast<ImagePart *>(m_itemPart)->setImage(m_itemImage, QPointF(0, 0));
}
