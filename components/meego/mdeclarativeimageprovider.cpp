#include "mdeclarativeimageprovider.h"

#include "mlocalthemedaemonclient.h"

MDeclarativeImageProvider::MDeclarativeImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap),
      m_client(new MLocalThemeDaemonClient(QString(), nullptr))
{
}

MDeclarativeImageProvider::~MDeclarativeImageProvider()
{
    delete m_client;
}

QPixmap MDeclarativeImageProvider::requestPixmap(const QString &id, QSize *size,
                                                 const QSize &requestedSize)
{
    QPixmap pixmap = m_client->themePixmap(id, requestedSize);
    if (!pixmap.isNull() && size)
        *size = pixmap.size();
    return pixmap;
}
