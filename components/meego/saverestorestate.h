#pragma once

#include <QObject>
#include <QVariant>

class SaveRestoreStatePrivate;

// A key-value store for the application's state, shared by every instance
// in the process. A save cycle marks the file unfinished until every
// instance that was asked to save has called sync(); only a file whose last
// cycle finished is offered for restoring ("--cmd restore").
class SaveRestoreState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool restoreRequired READ restoreRequired NOTIFY restoreRequiredChanged)
    Q_PROPERTY(bool alwaysValid READ alwaysValid WRITE setAlwaysValid)
public:
    SaveRestoreState();
    ~SaveRestoreState() override;

    Q_INVOKABLE void setValue(const QString &key, const QVariant &value);
    Q_INVOKABLE QVariant value(const QString &key, const QVariant &defaultValue);
    Q_INVOKABLE QVariant value(const QString &key);
    Q_INVOKABLE void sync();
    Q_INVOKABLE void setAlwaysValid(bool alwaysValid);
    Q_INVOKABLE bool alwaysValid() const;
    Q_INVOKABLE void invalidate();

    bool restoreRequired() const;

    // Whole seconds and nanoseconds on a clock that only runs forward,
    // counted from its first use in the process.
    struct MonotonicTime {
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
    };
    static MonotonicTime monotonicNow();

public slots:
    void requireSave();
    void requireSaveAll();

signals:
    void saveRequired();
    void restoreRequiredChanged();
};
