#include "volumecontrol.h"

#include <QDebug>

VolumeControlPrivate::VolumeControlPrivate() : QObject(nullptr)
{
    qDebug() << "Instantiating VolumeControlPrivate";
}

VolumeControlPrivate *VolumeControlPrivate::instance()
{
    static VolumeControlPrivate *self = new VolumeControlPrivate;
    return self;
}

VolumeControl::VolumeControl(QObject *parent) : QObject(parent), d(VolumeControlPrivate::instance())
{
    connect(d, &VolumeControlPrivate::muteChanged, this, &VolumeControl::muteChanged);
    connect(d, &VolumeControlPrivate::volumeChanged, this, &VolumeControl::volumeChanged);
    emit volumeChanged(d->volume());
}

int VolumeControl::volume() const
{
    return d->volume();
}
