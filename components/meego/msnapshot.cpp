#include "msnapshot.h"

#include <QPainter>
#include <QQuickWindow>

MSnapshot::MSnapshot(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFlag(ItemHasContents, true);
    setOpacity(0);
}

void MSnapshot::setSnapshotWidth(int width)
{
    if (width == m_snapshotWidth)
        return;
    m_snapshotWidth = width;
    emit snapshotWidthChanged();
}

void MSnapshot::setSnapshotHeight(int height)
{
    if (height == m_snapshotHeight)
        return;
    m_snapshotHeight = height;
    emit snapshotHeightChanged();
}

void MSnapshot::take()
{
    QQuickWindow *w = window();
    if (!w)
        return;
    // Cleared, unlike a fresh pixmap, so no stale memory ever shows.
    m_image = QImage(int(width()), int(height()), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    if (m_snapshotWidth <= 0 || m_snapshotHeight <= 0 || m_image.isNull())
        return;
    const QImage scene = w->grabWindow();
    const QRect rect(0, 0, m_snapshotWidth, m_snapshotHeight);
    QSize fitted = rect.size().scaled(rect.size(), Qt::KeepAspectRatio);
    QPainter p(&m_image);
    p.drawImage(QRect(QPoint(0, 0), fitted), scene, rect);
}

void MSnapshot::free()
{
    m_image = QImage();
}

void MSnapshot::paint(QPainter *painter)
{
    painter->save();
    if (smooth()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter->drawImage(QPointF(0, 0), m_image);
    painter->restore();
}
