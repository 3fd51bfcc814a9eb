#include "zkqmlresources.h"

#include <QtGlobal>

void zkInitQmlResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(zkqml);
}
