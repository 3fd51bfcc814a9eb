#pragma once

#include <QQuickImageProvider>

class MAbstractThemeDaemonClient;

// The "theme" image provider: "image://theme/<key>" is served by the local
// theme client.
class MDeclarativeImageProvider : public QQuickImageProvider
{
public:
    MDeclarativeImageProvider();
    ~MDeclarativeImageProvider() override;

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    MAbstractThemeDaemonClient *m_client;
};
