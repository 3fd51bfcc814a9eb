#include "heaprelease.h"

#include <QQmlEngine>

#include <malloc.h>

HeapRelease::HeapRelease(QQmlEngine *engine) : QObject(nullptr), m_engine(engine) {}

void HeapRelease::collect()
{
    if (m_engine)
        m_engine->collectGarbage();
#ifdef __GLIBC__
    // Free pages in the middle of the heap stay mapped until asked for.
    malloc_trim(0);
#endif
}

void HeapRelease::registerQmlType()
{
    qmlRegisterSingletonType<HeapRelease>("ZkNative", 1, 0, "Heap",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new HeapRelease(engine); });
}
