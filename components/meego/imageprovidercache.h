#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSharedMemory>
#include <QString>

// Serialised header of the shared segment: fourteen 32-bit integers.
struct ImageCacheHeader {
    qint32 sequence = 0;
    qint32 processCount = 0;
    qint32 imageCount = 0;
    qint32 imageCapacity = 0;
    qint32 imageTableOffset = 0;
    qint32 imageTableEnd = 0;
    qint32 imageTableSize = 0;
    qint32 pixmapCount = 0;
    qint32 pixmapCapacity = 0;
    qint32 pixmapTableOffset = 0;
    qint32 dataAreaStart = 0;
    qint32 pixmapTableSize = 0;
    qint32 dataAreaStart2 = 0;
    qint32 dataEnd = 0;
};

struct ImageCacheEntry {
    QString name; // the image id
    qint32 useCount = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 borderTop = 0;
    qint32 borderBottom = 0;
    qint32 borderLeft = 0;
    qint32 borderRight = 0;
    qint32 dataOffset = 0;
    qint32 dataLength = 0;
};

// Carried unchanged between processes; nothing here creates one.
struct PixmapCacheEntry {
    QString name;
    qint32 fields[7] = {};
    qint64 wide = 0;
    qint32 tail[2] = {};
};

// Images with their border widths in a named shared-memory segment that
// several processes use together; widths come from ".sci" files beside the
// images. When the segment cannot be had, every add does nothing and each
// request reads the disk again.
class ImageProviderCache : public QObject
{
    Q_OBJECT
public:
    static ImageProviderCache *instance();

    ImageProviderCache(const QString &key, int capacity, int sizeMiB);
    ~ImageProviderCache() override;

    void requestBorders(const QString &id, int &top, int &bottom, int &left, int &right);
    QImage loadImage(const QString &id);
    void addImage(const QString &id, const QImage &image, ImageCacheEntry entry);

    bool isAttached() const { return m_attached; }
    // The header as this process last read or wrote it.
    ImageCacheHeader header() const { return m_header; }
    int localImageCount() const { return m_images.size(); }

    static ImageCacheEntry readSciFile(const QString &id);

private:
    void measureRecordSizes();
    void attachSegment();
    void initialiseSegment();
    void syncFromSegment();
    void writeToSegment();
    int findImage(const QString &id) const;
    QImage readCachedImage(int index);
    static bool sciFileExists(const QString &id);
    void advanceSequence();
    void writeBytes(qint64 offset, const QByteArray &bytes);

    bool m_attached = false;
    QSharedMemory m_segment;
    ImageCacheHeader m_header;
    qint64 m_segmentSize = 0;
    QList<ImageCacheEntry> m_images;
    QList<PixmapCacheEntry> m_pixmaps;
    qint32 m_lastSequence = -1;
    QString m_key;
    int m_sizeMiB;
    int m_capacity;
    int m_headerSize = 0;
    int m_imageRecordSize = 0;
    int m_pixmapRecordSize = 0;
};
