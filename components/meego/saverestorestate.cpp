#include "saverestorestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QSettings>
#include <QtGlobal>

class SaveRestoreStatePrivate
{
public:
    QSettings *settings();

    QSettings *file = nullptr;
    bool restoreRequired = false;
    bool saving = false;
    SaveRestoreState::MonotonicTime cycleStart;
    QList<SaveRestoreState *> instances;
    QSet<SaveRestoreState *> alwaysValid;
    QSet<SaveRestoreState *> pending;
    const QString finishedKey = QStringLiteral("_SAVERESTORE_SAVING_FINISHED");
    const QString savingTimeKey = QStringLiteral("_SAVERESTORE_SAVING_TIME_MS");
    const QString lastSavedKey = QStringLiteral("_SAVERESTORE_LAST_SAVED_CLOCK_MONOTONIC_S");
};

namespace
{
SaveRestoreStatePrivate *shared()
{
    static SaveRestoreStatePrivate *d = new SaveRestoreStatePrivate;
    return d;
}
} // namespace

QSettings *SaveRestoreStatePrivate::settings()
{
    if (file)
        return file;
    const QString sep = QDir::separator();
    const QString dirPath = QDir::homePath() + sep + QStringLiteral(".cache") + sep +
                            QCoreApplication::applicationName();
    QDir dir(dirPath);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    file = new QSettings(dirPath + sep + QStringLiteral("saverestore.ini"), QSettings::IniFormat);

    const QStringList args = QCoreApplication::arguments();
    const int cmd = args.indexOf(QStringLiteral("--cmd"));
    const int restore = args.indexOf(QStringLiteral("restore"));
    if (cmd != -1 && restore == cmd + 1)
        restoreRequired = file->value(finishedKey).toBool();

    // A run that ends before its next finished save is not restored.
    file->setValue(finishedKey, false);
    file->sync();
    return file;
}

SaveRestoreState::SaveRestoreState() : QObject(nullptr)
{
    shared()->instances.append(this);
}

SaveRestoreState::~SaveRestoreState()
{
    SaveRestoreStatePrivate *d = shared();
    d->instances.removeAll(this);
    d->alwaysValid.remove(this);
    d->pending.remove(this);
}

QVariant SaveRestoreState::value(const QString &key, const QVariant &defaultValue)
{
    return shared()->settings()->value(key, defaultValue);
}

QVariant SaveRestoreState::value(const QString &key)
{
    return value(key, QVariant());
}

void SaveRestoreState::setValue(const QString &key, const QVariant &value)
{
    invalidate();
    shared()->settings()->setValue(key, value);
}

void SaveRestoreState::invalidate()
{
    SaveRestoreStatePrivate *d = shared();
    QSettings *s = d->settings();
    if (!d->saving) {
        s->setValue(d->finishedKey, false);
        s->sync();
        d->saving = true;
    }
    if (!d->alwaysValid.contains(this))
        d->pending.insert(this);
}

void SaveRestoreState::sync()
{
    SaveRestoreStatePrivate *d = shared();
    d->pending.remove(this);
    if (!d->pending.isEmpty())
        return;
    QSettings *s = d->settings();
    s->setValue(d->finishedKey, true);
    d->saving = false;
    const MonotonicTime now = monotonicNow();
    const qint64 ms = (now.seconds - d->cycleStart.seconds) * 1000 + now.nanoseconds / 1000000 -
                      d->cycleStart.nanoseconds / 1000000;
    s->setValue(d->savingTimeKey, ms);
    s->setValue(d->lastSavedKey, now.seconds);
    s->sync();
}

void SaveRestoreState::setAlwaysValid(bool alwaysValid)
{
    SaveRestoreStatePrivate *d = shared();
    if (d->alwaysValid.contains(this)) {
        qCritical("SaveRestoreState instance must not change alwaysValid value.");
        return;
    }
    if (!alwaysValid)
        return;
    d->alwaysValid.insert(this);
    d->pending.remove(this);
}

bool SaveRestoreState::alwaysValid() const
{
    return shared()->alwaysValid.contains(const_cast<SaveRestoreState *>(this));
}

bool SaveRestoreState::restoreRequired() const
{
    SaveRestoreStatePrivate *d = shared();
    d->settings();
    return d->restoreRequired;
}

void SaveRestoreState::requireSave()
{
    emit saveRequired();
}

void SaveRestoreState::requireSaveAll()
{
    SaveRestoreStatePrivate *d = shared();
    d->cycleStart = monotonicNow();
    const QList<SaveRestoreState *> all = d->instances;
    for (SaveRestoreState *s : all)
        s->invalidate();
    const QList<SaveRestoreState *> again = d->instances;
    for (SaveRestoreState *s : again)
        emit s->saveRequired();
}

SaveRestoreState::MonotonicTime SaveRestoreState::monotonicNow()
{
    // Qt's monotonic clock stands in for the performance counter; its
    // origin is the first use in the process, as the counter's was.
    static QElapsedTimer origin;
    if (!origin.isValid())
        origin.start();
    const qint64 us = origin.nsecsElapsed() / 1000;
    MonotonicTime t;
    t.seconds = us / 1000000;
    t.nanoseconds = (us % 1000000) * 1000;
    return t;
}
