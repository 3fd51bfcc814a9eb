#include "localdatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace LocalDatabase {

namespace {

// The name the script library opens the database with.
const char databaseName[] = "OrbafonDB";

const char *const companions[] = {"-journal", "-wal", "-shm"};

// SQLite's codes for a file that is no database or a damaged one. Other
// failures (busy, locked, no permission, out of memory) say nothing about
// the file's contents and must never get it moved aside.
bool meansDamage(const QSqlError &e)
{
    const int code = e.nativeErrorCode().toInt() & 0xff;
    return code == 11 /* SQLITE_CORRUPT */ || code == 26 /* SQLITE_NOTADB */;
}

} // namespace

QString filePath(const QString &offlineStoragePath)
{
    const QByteArray id =
        QCryptographicHash::hash(QByteArray(databaseName), QCryptographicHash::Md5).toHex();
    return offlineStoragePath + QStringLiteral("/Databases/") + QString::fromLatin1(id)
        + QStringLiteral(".sqlite");
}

State check(const QString &path, QString *why)
{
    const QFileInfo info(path);
    if (!info.exists())
        return State::Missing;
    auto damaged = [why](const QString &reason) {
        if (why)
            *why = reason;
        return State::Damaged;
    };
    // SQLite takes an empty file for a new database; here it can only be one
    // whose contents were lost.
    if (info.size() == 0)
        return damaged(QStringLiteral("the file is empty"));

    const QString connection = QStringLiteral("zk-start-check");
    State state = State::Healthy;
    {
        // Read-write on purpose: a journal left by a crash is rolled back on
        // open, which a read-only connection would take for damage.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (meansDamage(db.lastError()))
                state = damaged(db.lastError().text());
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
                if (meansDamage(q.lastError()))
                    state = damaged(q.lastError().text());
            } else if (!q.next()) {
                state = damaged(QStringLiteral("no answer to the check"));
            } else {
                const QString first = q.value(0).toString();
                if (first != QLatin1String("ok"))
                    state = damaged(first);
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return state;
}

QString moveAside(const QString &path, const QDateTime &when)
{
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString suffix = QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(path + suffix); ++n) {
        if (n > 100)
            return QString();
        suffix = QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    }
    const QString target = path + suffix;
    if (!QFile::rename(path, target))
        return QString();
    // A journal belongs to the file it was written for; left behind it would
    // be applied to the fresh one.
    for (const char *c : companions) {
        const QString side = path + QLatin1String(c);
        if (QFileInfo::exists(side))
            QFile::rename(side, target + QLatin1String(c));
    }
    return target;
}

} // namespace LocalDatabase
