#include "localdatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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
    auto found = [why](State state, const QString &reason) {
        if (why)
            *why = reason;
        return state;
    };
    auto damaged = [&found](const QString &reason) { return found(State::Damaged, reason); };
    if (!info.exists()) {
        // SQLite would make the file at the first statement; find out now
        // whether it can.
        QTemporaryFile probe(path + QStringLiteral(".probe-XXXXXX"));
        if (!probe.open())
            return found(State::Unavailable,
                         QStringLiteral("no file can be made in %1: %2")
                             .arg(QDir::toNativeSeparators(info.absolutePath()), probe.errorString()));
        return State::Missing;
    }
    if (!info.isFile())
        return found(State::Unavailable, info.isDir() ? QStringLiteral("a folder is in its place")
                                                      : QStringLiteral("it is not a regular file"));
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
            state = meansDamage(db.lastError()) ? damaged(db.lastError().text())
                                                : found(State::Unavailable, db.lastError().text());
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

bool prepareFolders(const QString &dataFolder, const QString &path, QString *why)
{
    // Made one level at a time so that the reason of a failure is known;
    // new levels are private, as the data folder must be.
    const QString target = QFileInfo(path).absolutePath();
    const QStringList parts = QDir::cleanPath(target).split(QLatin1Char('/'));
    QString at;
    for (const QString &part : parts) {
        at += part.isEmpty() && at.isEmpty() ? QStringLiteral("/") : part + QLatin1Char('/');
        if (part.isEmpty())
            continue;
        const QByteArray name = QFile::encodeName(at);
        if (::mkdir(name.constData(), 0700) == 0 || errno == EEXIST) {
            if (QFileInfo(at).isDir())
                continue;
            errno = ENOTDIR;
        }
        if (why)
            *why = QStringLiteral("the folder %1 cannot be made: %2")
                       .arg(QDir::toNativeSeparators(at), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // A folder made by an earlier version, or by the offline storage
    // itself, was open to everyone.
    ::chmod(QFile::encodeName(dataFolder).constData(), 0700);
    return true;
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
