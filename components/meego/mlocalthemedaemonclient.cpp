#include "mlocalthemedaemonclient.h"

#include <QDebug>
#include <QImageReader>

namespace {
const char ThemeName[] = "1024-600-10";

QString joined(std::initializer_list<const char *> parts)
{
    QStringList list;
    for (const char *p : parts)
        list << QString::fromLatin1(p);
    return list.join(QDir::separator());
}

QStringList patternsFor(std::initializer_list<const char *> suffixes)
{
    QStringList patterns;
    for (const char *s : suffixes)
        patterns << QLatin1Char('*') + QString::fromLatin1(s);
    return patterns;
}
} // namespace

ThemePixmapKey::ThemePixmapKey(const QString &imageId, const QSize &size)
    : imageId(imageId), width(size.width() < 1 ? 0 : size.width()),
      height(size.height() < 1 ? 0 : size.height())
{
}

bool ThemePixmapKey::operator==(const ThemePixmapKey &other) const
{
    return imageId == other.imageId && width == other.width && height == other.height;
}

uint qHash(const ThemePixmapKey &key)
{
    const quint32 w = quint32(key.width);
    const quint32 h = quint32(key.height);
    return ::qHash(key.imageId) ^ (w << 8) ^ (w >> 24) ^ (h << 24) ^ (h >> 8);
}

MLocalThemeDaemonClient::MLocalThemeDaemonClient(const QString &path, QObject *parent)
    : MAbstractThemeDaemonClient(parent), m_path(path)
{
    if (m_path.isEmpty()) {
        m_path = QString::fromLocal8Bit(qgetenv("M_THEME_DIR"));
        if (m_path.isEmpty())
            m_path = QDir::currentPath();
        m_path += QDir::separator() + QLatin1String(ThemeName);
    }
    if (m_path.endsWith(QDir::separator()))
        m_path.chop(1);

    const QStringList vectorSuffixes = {".svg", ".png", ".jpg", ".gif"};
    const QStringList bitmapSuffixes = {".png", ".jpg", ".gif"};
    m_imageDirectories = {
        {QStringLiteral("icons"), vectorSuffixes},
        {joined({"widgets", "common"}), vectorSuffixes},
        {joined({"widgets", "apps"}), vectorSuffixes},
        {QStringLiteral("widgets"), vectorSuffixes},
        {QStringLiteral("backgrounds"), vectorSuffixes},
        {QStringLiteral("images"), bitmapSuffixes},
        {joined({"images", "theme"}), bitmapSuffixes},
        {joined({"images", "backgrounds"}), bitmapSuffixes},
    };

    // The scans differ from the lookup table in their suffixes; the order
    // matters, since a later scan wins for a file name found twice.
    const struct {
        QString dir;
        QStringList patterns;
    } scans[] = {
        {QStringLiteral("icons"), patternsFor({".svg", ".png", ".jpg", ".gif"})},
        {QStringLiteral("widgets"), patternsFor({".svg", ".png", ".jpg"})},
        {joined({"widgets", "common"}), patternsFor({".svg", ".png", ".jpg", ".gif"})},
        {joined({"widgets", "apps"}), patternsFor({".svg", ".png", ".jpg", ".gif"})},
        {QStringLiteral("backgrounds"), patternsFor({".svg", ".png", ".jpg", ".gif"})},
        {QStringLiteral("images"), patternsFor({".png", ".jpg"})},
        {joined({"images", "theme"}), patternsFor({".png", ".jpg", ".gif"})},
        {joined({"images", "backgrounds"}), patternsFor({".png", ".jpg", ".gif"})},
    };
    for (const auto &scan : scans)
        indexThemeDirectory(QDir(m_path + QDir::separator() + scan.dir), scan.patterns);

    qDebug() << "LocalThemeDaemonClient: Looking for assets in" << m_path;
}

MLocalThemeDaemonClient::~MLocalThemeDaemonClient() = default;

QPixmap MLocalThemeDaemonClient::themePixmap(const QString &id, const QSize &requestedSize)
{
    const ThemePixmapKey key(id, requestedSize);
    const auto cached = m_pixmapCache.constFind(key);
    if (cached != m_pixmapCache.constEnd() && !cached->isNull())
        return *cached;

    const QImage image = readThemeImage(id);
    if (image.isNull())
        return QPixmap();

    QPixmap pixmap = QPixmap::fromImage(image);
    if (requestedSize.isValid() && requestedSize != pixmap.size())
        pixmap = pixmap.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_pixmapCache.insert(key, pixmap);
    return pixmap;
}

QImage MLocalThemeDaemonClient::readThemeImage(const QString &id) const
{
    for (const ThemeImageDirectory &entry : m_imageDirectories) {
        for (const QString &suffix : entry.suffixList) {
            const QString fileName = id + suffix;
            const auto dir = m_filenameIndex.constFind(fileName);
            if (dir == m_filenameIndex.constEnd())
                continue;
            QImageReader reader(*dir + QDir::separator() + fileName);
            const QImage image = reader.read();
            if (!image.isNull())
                return image;
        }
    }
    return QImage();
}

void MLocalThemeDaemonClient::indexThemeDirectory(const QDir &directory,
                                                  const QStringList &namePatterns)
{
    QDir dir(directory);
    dir.setNameFilters(namePatterns);
    // Hidden files are listed too: the default background is keyed by the
    // empty key, so its file name is only a suffix, which Unix treats as a
    // dot-file. Hidden sub-directories stay out.
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    const QString absolute = dir.absolutePath();
    for (const QString &file : files)
        m_filenameIndex.insert(file, absolute);

    const QStringList subDirs = dir.entryList(QStringList(), QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &sub : subDirs)
        indexThemeDirectory(QDir(absolute + QDir::separator() + sub), namePatterns);
}
