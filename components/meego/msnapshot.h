#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// Renders a region of the window into an image on request and paints it.
// Invisible (opacity 0) until QML gives it an opacity.
class MSnapshot : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(
        int snapshotWidth READ snapshotWidth WRITE setSnapshotWidth NOTIFY snapshotWidthChanged)
    Q_PROPERTY(
        int snapshotHeight READ snapshotHeight WRITE setSnapshotHeight NOTIFY snapshotHeightChanged)
public:
    explicit MSnapshot(QQuickItem *parent = nullptr);

    int snapshotWidth() const { return m_snapshotWidth; }
    int snapshotHeight() const { return m_snapshotHeight; }
    void setSnapshotWidth(int width);
    void setSnapshotHeight(int height);
    const QImage &image() const { return m_image; }

    void paint(QPainter *painter) override;

public slots:
    void take();
    void free();

signals:
    void snapshotWidthChanged();
    void snapshotHeightChanged();

private:
    QImage m_image;
    int m_snapshotWidth = 0;
    int m_snapshotHeight = 0;
};
