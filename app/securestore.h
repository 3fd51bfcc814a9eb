#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

// Keeps a saved password unreadable at rest: libsodium's secret box under a
// random per-user key that lives in a 0600 file below the XDG data directory.
// Stored values carry a version prefix so that an older plain value can still
// be told apart and read.
class SecureStore : public QObject
{
    Q_OBJECT
public:
    explicit SecureStore(QObject *parent = nullptr);

    // The prefix of every value protect() returns.
    static QString prefix();

    // Empty in, empty out. An empty result for a non-empty input means the
    // key could not be made or read; the caller then stores nothing.
    Q_INVOKABLE QString protect(const QString &plain) const;
    // A value without the prefix is an older plain value and comes back as
    // stored; a prefixed value that does not open comes back empty.
    Q_INVOKABLE QString unprotect(const QString &stored) const;
    Q_INVOKABLE bool isProtected(const QString &stored) const;

    // Where the key file is kept (created on first use).
    static QString keyFilePath();

    // Registers the singleton "SecureStore" in the QML module "ZkNative" 1.0.
    static void registerQmlType();

private:
    bool loadKey(unsigned char *key, bool create) const;
};
