// One sound device as QML sees it.
#pragma once

#include <QObject>
#include <QString>

class AudioDeviceItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int deviceId READ deviceId WRITE setDeviceId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(int inputCount READ inputCount WRITE setInputCount)
    Q_PROPERTY(int outputCount READ outputCount WRITE setOutputCount)

public:
    explicit AudioDeviceItem(QObject *parent = nullptr) : QObject(parent) {}

    int deviceId() const { return m_deviceId; }
    void setDeviceId(int id) { m_deviceId = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int inputCount() const { return m_inputCount; }
    void setInputCount(int n) { m_inputCount = n; }
    int outputCount() const { return m_outputCount; }
    void setOutputCount(int n) { m_outputCount = n; }

private:
    int m_deviceId = 0;
    QString m_name;
    int m_inputCount = 0;
    int m_outputCount = 0;
};
