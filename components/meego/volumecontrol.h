#pragma once

#include <QObject>

// One per process; there is no mixer to drive on this platform, so the
// volume stays where it starts and mute stays off.
class VolumeControlPrivate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool mute READ isMuted WRITE mute NOTIFY muteChanged)
public:
    static VolumeControlPrivate *instance();
    bool isMuted() const { return false; }

public slots:
    void setVolume(int) {}
    int volume() const { return m_volume; }
    void mute(bool) {}

signals:
    void volumeChanged(int value);
    void muteChanged(bool muted);

private:
    VolumeControlPrivate();
    int m_volume = 100;
};

class VolumeControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool mute READ isMuted WRITE mute NOTIFY muteChanged)
public:
    explicit VolumeControl(QObject *parent = nullptr);
    bool isMuted() const { return false; }

public slots:
    void setVolume(int) {}
    int volume() const;
    void mute(bool) {}

signals:
    void volumeChanged(int value);
    void muteChanged(bool muted);

private:
    VolumeControlPrivate *d;
};
