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

enum class State { Missing, Healthy, Damaged };

// Missing when there is no file; Damaged when it is empty, is no database
// or fails SQLite's quick check (`why` then says what was found). A file
// that cannot be looked at for other reasons (locked, no permission) counts
// as healthy: nothing is known against it.
State check(const QString &path, QString *why = nullptr);

// Renames the file, and a journal beside it, to "<name>.damaged-<time>"
// (a counter added if that exists). Returns the new path, empty on failure.
QString moveAside(const QString &path, const QDateTime &when);

} // namespace LocalDatabase
