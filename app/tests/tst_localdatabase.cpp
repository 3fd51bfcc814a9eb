// The start-up look at the local database file: which files count as
// damaged, and that putting one aside keeps it (and its journal) whole.
#include "localdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void makeDatabase(const QString &path, int rows)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE calllog(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "contact TEXT, number TEXT)")));
        db.transaction();
        for (int i = 0; i < rows; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO calllog VALUES(NULL, 'contact %1', '555%1')").arg(i)));
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray noise(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

} // namespace

class TestLocalDatabase : public QObject
{
    Q_OBJECT
private slots:
    void filePathFollowsTheStorageName()
    {
        QCOMPARE(LocalDatabase::filePath(QStringLiteral("/s")),
                 QStringLiteral("/s/Databases/e83b497d9526b525263800ba6fc828e1.sqlite"));
    }

    void states_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("state");
        const int healthy = int(LocalDatabase::State::Healthy);
        const int damaged = int(LocalDatabase::State::Damaged);
        QTest::newRow("healthy") << "" << healthy;
        QTest::newRow("missing") << "missing" << int(LocalDatabase::State::Missing);
        QTest::newRow("empty") << "empty" << damaged;
        QTest::newRow("cut to half") << "half" << damaged;
        QTest::newRow("random header") << "header" << damaged;
        QTest::newRow("random page") << "page" << damaged;
        QTest::newRow("random throughout") << "all" << damaged;
        // Held by a writer (another instance mid-transaction): nothing is
        // known against the file, so it stays where it is.
        QTest::newRow("locked by a writer") << "locked" << healthy;
        QTest::newRow("a folder in its place") << "folder" << int(LocalDatabase::State::Unavailable);
    }

    void states()
    {
        QFETCH(QString, damage);
        QFETCH(int, state);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        makeDatabase(path, 2000);
        QByteArray data = readAll(path);
        QVERIFY(data.size() > 8 * 4096);
        if (damage == QLatin1String("missing"))
            QFile::remove(path);
        else if (damage == QLatin1String("empty"))
            writeAll(path, QByteArray());
        else if (damage == QLatin1String("half"))
            writeAll(path, data.left(data.size() / 2));
        else if (damage == QLatin1String("header"))
            writeAll(path, data.replace(0, 100, noise(100)));
        else if (damage == QLatin1String("page"))
            writeAll(path, data.replace((data.size() / 4096 / 2) * 4096, 4096, noise(4096)));
        else if (damage == QLatin1String("all"))
            writeAll(path, noise(data.size()));
        else if (damage == QLatin1String("folder"))
            QVERIFY(QFile::remove(path) && QDir().mkpath(path));

        QSqlDatabase holder;
        if (damage == QLatin1String("locked")) {
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(path);
            QVERIFY(holder.open());
            QSqlQuery q(holder);
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO calllog VALUES(NULL, 'x', 'y')")));
        }
        const QByteArray before = readAll(path);
        QString why;
        QCOMPARE(int(LocalDatabase::check(path, &why)), state);
        if (state == int(LocalDatabase::State::Damaged) || state == int(LocalDatabase::State::Unavailable))
            QVERIFY(!why.isEmpty());
        if (holder.isOpen()) {
            QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
        // Looking never changes a damaged file; it is kept as it was found.
        if (state == int(LocalDatabase::State::Damaged))
            QVERIFY(readAll(path) == before);
        QCOMPARE(QFile::exists(path), damage != QLatin1String("missing"));
    }

    // The folders are made private from the first start on, and one made
    // open by an earlier run is closed; a file in the way is named.
    void foldersPrivateFromTheStart()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("share/zorvikphone"));
        const QString path = data + QStringLiteral("/QML/OfflineStorage/Databases/db.sqlite");
        QString why;
        QVERIFY(LocalDatabase::prepareFolders(data, path, &why));
        QVERIFY(QFileInfo(path).dir().exists());
        const auto privateOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                 QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFile::permissions(data), privateOnly);
        QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath()), privateOnly);
        QVERIFY(QFile::setPermissions(data, privateOnly | QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther));
        QVERIFY(LocalDatabase::prepareFolders(data, path, &why));
        QCOMPARE(QFile::permissions(data), privateOnly);
        QCOMPARE(int(LocalDatabase::check(path, &why)), int(LocalDatabase::State::Missing));

        writeAll(dir.filePath(QStringLiteral("file")), "x");
        const QString blocked = dir.filePath(QStringLiteral("file/zorvikphone"));
        QVERIFY(!LocalDatabase::prepareFolders(blocked, blocked + QStringLiteral("/db.sqlite"), &why));
        QVERIFY2(why.contains(dir.filePath(QStringLiteral("file"))) && why.contains(QStringLiteral("Not a directory")),
                 qPrintable(why));
    }

    void movedAsideWithItsJournalAndNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        writeAll(path, "first");
        writeAll(path + QStringLiteral("-journal"), "journal");
        const QString kept = LocalDatabase::moveAside(path, when);
        QCOMPARE(kept, path + QStringLiteral(".damaged-20260304-050607"));
        QCOMPARE(readAll(kept), QByteArray("first"));
        QCOMPARE(readAll(kept + QStringLiteral("-journal")), QByteArray("journal"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));

        // A second damaged file within the same second keeps the first one.
        writeAll(path, "second");
        const QString again = LocalDatabase::moveAside(path, when);
        QCOMPARE(again, path + QStringLiteral(".damaged-20260304-050607-2"));
        QCOMPARE(readAll(kept), QByteArray("first"));
        QCOMPARE(readAll(again), QByteArray("second"));
    }
};

QTEST_GUILESS_MAIN(TestLocalDatabase)
#include "tst_localdatabase.moc"
