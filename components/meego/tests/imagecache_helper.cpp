// A second process on the shared image cache: prints what it finds there.
#include "imageprovidercache.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ImageProviderCache *cache = ImageProviderCache::instance();
    const int before = cache->header().imageCount;
    int t = -1, b = -1, l = -1, r = -1;
    cache->requestBorders(app.arguments().value(1), t, b, l, r);
    std::printf("attached=%d processes=%d images=%d/%d borders=%d,%d,%d,%d\n",
                cache->isAttached() ? 1 : 0, cache->header().processCount, before,
                cache->header().imageCount, t, b, l, r);
    return 0;
}
