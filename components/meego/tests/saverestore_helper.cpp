// Prints what a fresh process decides about restoring, for the given
// command line, and what the state file says afterwards.
#include "saverestorestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zkstate"));
    SaveRestoreState state;
    const bool restore = state.restoreRequired();
    QSettings file(QDir::homePath() + "/.cache/zkstate/saverestore.ini", QSettings::IniFormat);
    std::printf("restore=%d finished=%s\n", restore ? 1 : 0,
                qPrintable(file.value("_SAVERESTORE_SAVING_FINISHED").toString()));
    return 0;
}
