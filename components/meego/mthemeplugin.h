#pragma once

#include <QObject>

class MThemePlugin : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool inverted READ isInverted WRITE setInverted NOTIFY invertedChanged)
public:
    explicit MThemePlugin(QObject *parent = nullptr) : QObject(parent) {}

    bool isInverted() const { return m_inverted; }
    void setInverted(bool inverted)
    {
        if (m_inverted == inverted)
            return;
        m_inverted = inverted;
        emit invertedChanged();
    }

signals:
    void invertedChanged();

private:
    bool m_inverted = false;
};
