#pragma once

#include "mabstractthemedaemonclient.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>

// Key of the pixmap cache: an image key and the size it was asked for.
struct ThemePixmapKey {
    ThemePixmapKey() = default;
    ThemePixmapKey(const QString &imageId, const QSize &size);
    bool operator==(const ThemePixmapKey &other) const;

    QString imageId;
    qint32 width = 0;
    qint32 height = 0;
};
uint qHash(const ThemePixmapKey &key);

// One directory of the theme with the suffixes looked up for it.
struct ThemeImageDirectory {
    QString directory;
    QStringList suffixList;
};

// Serves theme images from a theme directory on disk. The directory is
// indexed once at construction; files added later are not seen.
class MLocalThemeDaemonClient : public MAbstractThemeDaemonClient
{
    Q_OBJECT
public:
    explicit MLocalThemeDaemonClient(const QString &path = QString(), QObject *parent = nullptr);
    ~MLocalThemeDaemonClient() override;

    QPixmap themePixmap(const QString &id, const QSize &requestedSize) override;

    QString themePath() const { return m_path; }

private:
    QImage readThemeImage(const QString &id) const;
    void indexThemeDirectory(const QDir &directory, const QStringList &namePatterns);

    QString m_path;
    QHash<ThemePixmapKey, QPixmap> m_pixmapCache;
    QList<ThemeImageDirectory> m_imageDirectories;
    QHash<QString, QString> m_filenameIndex;
};
