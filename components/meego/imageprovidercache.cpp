#include "imageprovidercache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QTextStream>
#include <cstring>

namespace
{
const bool debugEnabled = qEnvironmentVariableIsSet("DEBUG_UXTHEME");
int loadNesting = 0;
constexpr int NameUnits = 512;
constexpr qint32 SequenceModulo = 150000;

void writeName(QDataStream &out, const QString &name)
{
    ushort units[NameUnits] = {};
    const int n = qMin(name.size(), NameUnits - 1);
    std::memcpy(units, name.utf16(), size_t(n) * sizeof(ushort));
    out.writeRawData(reinterpret_cast<const char *>(units), sizeof(units));
}

QString readName(QDataStream &in)
{
    ushort units[NameUnits] = {};
    in.readRawData(reinterpret_cast<char *>(units), sizeof(units));
    int n = 0;
    while (n < NameUnits && units[n])
        ++n;
    return QString::fromUtf16(units, n);
}

QDataStream &operator<<(QDataStream &out, const ImageCacheHeader &h)
{
    return out << h.sequence << h.processCount << h.imageCount << h.imageCapacity
               << h.imageTableOffset << h.imageTableEnd << h.imageTableSize << h.pixmapCount
               << h.pixmapCapacity << h.pixmapTableOffset << h.dataAreaStart << h.pixmapTableSize
               << h.dataAreaStart2 << h.dataEnd;
}

QDataStream &operator>>(QDataStream &in, ImageCacheHeader &h)
{
    return in >> h.sequence >> h.processCount >> h.imageCount >> h.imageCapacity >>
           h.imageTableOffset >> h.imageTableEnd >> h.imageTableSize >> h.pixmapCount >>
           h.pixmapCapacity >> h.pixmapTableOffset >> h.dataAreaStart >> h.pixmapTableSize >>
           h.dataAreaStart2 >> h.dataEnd;
}

QDataStream &operator<<(QDataStream &out, const ImageCacheEntry &e)
{
    writeName(out, e.name);
    return out << e.useCount << e.width << e.height << e.borderTop << e.borderBottom << e.borderLeft
               << e.borderRight << e.dataOffset << e.dataLength;
}

QDataStream &operator>>(QDataStream &in, ImageCacheEntry &e)
{
    e.name = readName(in);
    return in >> e.useCount >> e.width >> e.height >> e.borderTop >> e.borderBottom >>
           e.borderLeft >> e.borderRight >> e.dataOffset >> e.dataLength;
}

QDataStream &operator<<(QDataStream &out, const PixmapCacheEntry &e)
{
    writeName(out, e.name);
    for (qint32 f : e.fields)
        out << f;
    out << e.wide;
    for (qint32 f : e.tail)
        out << f;
    return out;
}

QDataStream &operator>>(QDataStream &in, PixmapCacheEntry &e)
{
    e.name = readName(in);
    for (qint32 &f : e.fields)
        in >> f;
    in >> e.wide;
    for (qint32 &f : e.tail)
        in >> f;
    return in;
}

template <typename T> int serialisedSize()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << T();
    return bytes.size();
}

ImageProviderCache *theInstance = nullptr;

// The segment is released when the process ends, so that the last process
// to leave takes it out of the system instead of leaving it behind.
void releaseInstance()
{
    delete theInstance;
    theInstance = nullptr;
}
} // namespace

ImageProviderCache *ImageProviderCache::instance()
{
    if (!theInstance) {
        theInstance = new ImageProviderCache(
            QStringLiteral("ImageProviderCache%1").arg(QStringLiteral("/meego/ux/theme")), 512, 16);
        qAddPostRoutine(releaseInstance);
    }
    return theInstance;
}

ImageProviderCache::ImageProviderCache(const QString &key, int capacity, int sizeMiB)
    : QObject(nullptr), m_key(key), m_sizeMiB(sizeMiB), m_capacity(capacity)
{
    measureRecordSizes();
    attachSegment();
}

ImageProviderCache::~ImageProviderCache()
{
    if (!m_segment.isAttached())
        return;
    m_segment.lock();
    syncFromSegment();
    m_header.processCount -= 1;
    writeToSegment();
    m_segment.unlock();
    m_segment.detach();
}

void ImageProviderCache::measureRecordSizes()
{
    m_headerSize = serialisedSize<ImageCacheHeader>();
    m_imageRecordSize = serialisedSize<ImageCacheEntry>();
    m_pixmapRecordSize = serialisedSize<PixmapCacheEntry>();
}

void ImageProviderCache::advanceSequence()
{
    m_header.sequence = (m_header.sequence + 1) % SequenceModulo;
}

void ImageProviderCache::attachSegment()
{
    m_segment.setKey(m_key);
    const qint64 size = qint64(m_sizeMiB) << 20;
    if (m_segment.create(int(size), QSharedMemory::ReadWrite)) {
        m_segmentSize = m_segment.size();
        initialiseSegment();
        m_attached = true;
        return;
    }
    if (m_segment.attach(QSharedMemory::ReadWrite)) {
        m_segmentSize = m_segment.size();
        m_attached = true;
        m_segment.lock();
        syncFromSegment();
        m_header.processCount += 1;
        advanceSequence();
        writeToSegment();
        m_segment.unlock();
    }
}

void ImageProviderCache::initialiseSegment()
{
    m_segment.lock();
    advanceSequence();
    m_header.processCount = 1;
    m_header.imageCount = 0;
    m_header.pixmapCount = 0;
    m_header.imageCapacity = m_capacity;
    m_header.pixmapCapacity = m_capacity;
    m_header.imageTableOffset = m_headerSize;
    m_header.imageTableSize = m_capacity * m_imageRecordSize;
    m_header.imageTableEnd = m_header.imageTableOffset + m_header.imageTableSize;
    m_header.pixmapTableOffset = m_header.imageTableEnd;
    m_header.pixmapTableSize = m_capacity * m_pixmapRecordSize;
    m_header.dataAreaStart = m_header.pixmapTableOffset + m_header.pixmapTableSize;
    m_header.dataAreaStart2 = m_header.dataAreaStart;
    m_header.dataEnd = m_header.dataAreaStart;
    m_lastSequence = m_header.sequence;

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << m_header;
    for (int i = 0; i < m_capacity; ++i)
        out << ImageCacheEntry();
    for (int i = 0; i < m_capacity; ++i)
        out << PixmapCacheEntry();
    writeBytes(0, bytes);
    m_segment.unlock();
}

void ImageProviderCache::writeBytes(qint64 offset, const QByteArray &bytes)
{
    if (offset < 0 || offset >= m_segmentSize)
        return;
    const qint64 n = qMin<qint64>(bytes.size(), m_segmentSize - offset);
    std::memcpy(static_cast<char *>(m_segment.data()) + offset, bytes.constData(), size_t(n));
}

void ImageProviderCache::syncFromSegment()
{
    const char *base = static_cast<const char *>(m_segment.constData());
    {
        QDataStream in(QByteArray::fromRawData(base, m_headerSize));
        in >> m_header;
    }
    if (m_header.sequence == m_lastSequence)
        return;
    m_lastSequence = m_header.sequence;

    auto readTable = [&](qint32 offset, qint32 count, int recordSize, auto &table) {
        table.clear();
        const int n = qBound(0, count, m_capacity);
        if (offset < 0 || offset + qint64(n) * recordSize > m_segmentSize)
            return;
        QDataStream in(QByteArray::fromRawData(base + offset, n * recordSize));
        for (int i = 0; i < n; ++i) {
            typename std::decay_t<decltype(table)>::value_type e;
            in >> e;
            table.append(e);
        }
    };
    readTable(m_header.imageTableOffset, m_header.imageCount, m_imageRecordSize, m_images);
    readTable(m_header.pixmapTableOffset, m_header.pixmapCount, m_pixmapRecordSize, m_pixmaps);
}

void ImageProviderCache::writeToSegment()
{
    if (m_pixmaps.size() < m_header.pixmapCount) {
        qWarning().nospace() << "Pixmap count is out of Sync. internal Count: " << m_pixmaps.size()
                             << " external Count: " << m_header.pixmapCount;
        if (debugEnabled)
            qDebug() << "reset pixmap table, changes will not passed to shared memory ";
        syncFromSegment();
        return;
    }
    if (m_images.size() < m_header.imageCount) {
        qWarning().nospace() << "Image count is out of Sync. internal Count: " << m_images.size()
                             << " external Count: " << m_header.imageCount;
        if (debugEnabled)
            qDebug() << "reset image table, changes will not passed to shared memory ";
        syncFromSegment();
        return;
    }
    QByteArray head, images, pixmaps;
    {
        QDataStream out(&head, QIODevice::WriteOnly);
        out << m_header;
    }
    {
        QDataStream out(&images, QIODevice::WriteOnly);
        for (const ImageCacheEntry &e : qAsConst(m_images))
            out << e;
    }
    {
        QDataStream out(&pixmaps, QIODevice::WriteOnly);
        for (const PixmapCacheEntry &e : qAsConst(m_pixmaps))
            out << e;
    }
    writeBytes(0, head);
    writeBytes(m_header.imageTableOffset, images.left(m_header.imageTableSize));
    writeBytes(m_header.pixmapTableOffset, pixmaps.left(m_header.pixmapTableSize));
}

int ImageProviderCache::findImage(const QString &id) const
{
    for (int i = 0; i < m_images.size(); ++i) {
        if (m_images.at(i).name == id)
            return i;
    }
    return -1;
}

QImage ImageProviderCache::readCachedImage(int index)
{
    ImageCacheEntry &e = m_images[index];
    e.useCount += 1;
    QImage image;
    m_segment.lock();
    if (e.dataOffset >= 0 && e.dataLength >= 0 &&
        qint64(e.dataOffset) + e.dataLength <= m_segmentSize) {
        const char *base = static_cast<const char *>(m_segment.constData());
        QDataStream in(QByteArray::fromRawData(base + e.dataOffset, e.dataLength));
        in >> image;
    }
    m_segment.unlock();
    return image;
}

bool ImageProviderCache::sciFileExists(const QString &id)
{
    return QFile::exists(id + QStringLiteral(".sci"));
}

ImageCacheEntry ImageProviderCache::readSciFile(const QString &id)
{
    const QString fileName = id + QStringLiteral(".sci");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return ImageCacheEntry();
    if (debugEnabled)
        qDebug() << "load file: " << fileName;

    int left = -1, right = -1, top = -1, bottom = -1;
    QString source;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine().trimmed());
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(':'));
        if (parts.size() != 2)
            return ImageCacheEntry();
        const QString key = parts.at(0).trimmed();
        const QString value = parts.at(1).trimmed();
        if (key == QLatin1String("border.left"))
            left = value.toInt();
        else if (key == QLatin1String("border.right"))
            right = value.toInt();
        else if (key == QLatin1String("border.top"))
            top = value.toInt();
        else if (key == QLatin1String("border.bottom"))
            bottom = value.toInt();
        else if (key == QLatin1String("source"))
            source = value;
    }
    if (left < 0 || right < 0 || top < 0 || bottom < 0)
        return ImageCacheEntry();

    QString imageFile = fileName;
    if (source.contains(QLatin1String(".svg")))
        imageFile = QString(fileName).remove(QStringLiteral(".sci")) + QStringLiteral(".svg");
    else if (source.contains(QLatin1String(".png")))
        imageFile = QString(fileName).remove(QStringLiteral(".sci")) + QStringLiteral(".png");

    ImageCacheEntry e;
    e.borderTop = top;
    e.borderBottom = bottom;
    e.borderLeft = left;
    e.borderRight = right;
    if (imageFile.size() < NameUnits)
        e.name = imageFile;
    return e;
}

void ImageProviderCache::requestBorders(const QString &id, int &top, int &bottom, int &left,
                                        int &right)
{
    QString name = id;
    name.remove(QStringLiteral("image://themedimage/"));
    name.remove(QStringLiteral("image://meegotheme/"));
    int index = findImage(name);
    if (index < 0) {
        loadImage(name);
        index = findImage(name);
    }
    if (index < 0) {
        if (debugEnabled)
            qDebug().nospace() << " Image borders for " << name << "not found";
        return;
    }
    const ImageCacheEntry &e = m_images.at(index);
    top = e.borderTop;
    bottom = e.borderBottom;
    left = e.borderLeft;
    right = e.borderRight;
}

QImage ImageProviderCache::loadImage(const QString &id)
{
    ++loadNesting;
    if (debugEnabled)
        qDebug() << loadNesting;
    QImage result;
    const int index = findImage(id);
    if (index >= 0) {
        result = readCachedImage(index);
    } else {
        ImageCacheEntry record;
        QImageReader reader;
        if (sciFileExists(id)) {
            record = readSciFile(id);
            reader.setFileName(record.name);
        } else {
            reader.setFileName(id + QStringLiteral(".png"));
        }
        // An empty record names no file: nothing to read.
        const bool named = !reader.fileName().isEmpty();
        if (named && reader.canRead() && reader.read(&result)) {
            addImage(id, result, record);
        } else {
            qWarning().nospace() << "Image " << id << " does not exist";
            result = QImage();
        }
    }
    --loadNesting;
    return result;
}

void ImageProviderCache::addImage(const QString &id, const QImage &image, ImageCacheEntry entry)
{
    if (!m_attached)
        return;
    m_segment.lock();
    syncFromSegment();
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << image;
    }
    const qint64 length = data.size();
    if (m_header.dataEnd + length < m_segmentSize && m_images.size() < m_capacity) {
        if (id.size() < NameUnits)
            entry.name = id;
        entry.useCount = 1;
        entry.width = image.width();
        entry.height = image.height();
        entry.dataOffset = m_header.dataEnd;
        entry.dataLength = qint32(length);
        m_images.append(entry);
        writeBytes(m_header.dataEnd, data);
        m_header.dataEnd += qint32(length);
        m_header.imageCount += 1;
        advanceSequence();
        m_lastSequence = m_header.sequence;
    } else {
        qWarning() << "the imageProvider cache is full ";
    }
    writeToSegment();
    m_segment.unlock();
}
