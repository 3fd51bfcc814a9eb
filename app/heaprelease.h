#pragma once

#include <QObject>

class QQmlEngine;

// After a one-off burst of script work (a company's phone book: a text of
// several megabytes and an object per contact) the garbage is collected and
// the allocator gives its free pages back to the system, so that a program
// that stays in the tray all day does not keep the burst's peak.
class HeapRelease : public QObject
{
    Q_OBJECT
public:
    explicit HeapRelease(QQmlEngine *engine);

    // Collects the script engine's garbage, then returns free heap pages.
    Q_INVOKABLE void collect();

    // Registers the singleton "Heap" in the QML module "ZkNative" 1.0.
    static void registerQmlType();

private:
    QQmlEngine *m_engine;
};
