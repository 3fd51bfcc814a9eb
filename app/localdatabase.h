#pragma once

#include <QDateTime>
#include <QString>

// The user interface keeps its data (accounts, settings, contacts, call log,
// messages) in one SQLite file under the QML engine's offline storage. A
// file that SQLite cannot read stops every script that touches it, so it is
// looked at once before the interface loads and, when damaged, put aside
// (never deleted) for a fresh one to take its place.
namespace LocalDatabase {

// The file the interface's database lives in, below an engine's offline
// storage path.
QString filePath(const QString &offlineStoragePath);

enum class State { Missing, Healthy, Damaged, Unavailable };

// Missing when there is no file (and one can be made in its folder);
// Damaged when it is empty, is no database or fails SQLite's quick check;
// Unavailable when it cannot be opened at all (a folder in its place, no
// file can be made, SQLite refuses to open it). `why` then says what was
// found. A file held by a writer counts as healthy: nothing is known
// against it.
State check(const QString &path, QString *why = nullptr);

// Makes the program's data folder, private to the user (the database and
// the password key live below it), and the database's folder inside it.
// False, with `why` naming the folder and the reason, when one cannot be made.
bool prepareFolders(const QString &dataFolder, const QString &path, QString *why = nullptr);

// Renames the file, and a journal beside it, to "<name>.damaged-<time>"
// (a counter added if that exists). Returns the new path, empty on failure.
QString moveAside(const QString &path, const QDateTime &when);

} // namespace LocalDatabase
