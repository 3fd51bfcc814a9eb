#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

// Source of theme assets behind the "theme" image provider.
class MAbstractThemeDaemonClient : public QObject
{
    Q_OBJECT
public:
    explicit MAbstractThemeDaemonClient(QObject *parent = nullptr) : QObject(parent) {}
    ~MAbstractThemeDaemonClient() override = default;

    virtual QPixmap themePixmap(const QString &id, const QSize &requestedSize) = 0;
};
