#include "borderimagedecorator.h"

#include "imageprovidercache.h"

#include <QMetaMethod>

BorderImageDecorator::BorderImageDecorator(QQuickItem *parent)
    : QQuickItem(parent), m_cache(ImageProviderCache::instance())
{
}

void BorderImageDecorator::componentComplete()
{
    QQuickItem::componentComplete();
    updateBorders();
}

void BorderImageDecorator::updateBorders()
{
    m_borderTop = m_borderBottom = m_borderLeft = m_borderRight = 0;
    if (!m_target)
        m_target = parentItem();
    if (m_target && m_source.isEmpty()) {
        const QVariant v = m_target->property("source");
        if (v.canConvert<QUrl>() && v.userType() == QMetaType::QUrl)
            m_source = v.toUrl();
    }
    if (m_source.isValid()) {
        if (m_cache)
            m_cache->requestBorders(m_source.toString(), m_borderTop, m_borderBottom, m_borderLeft,
                                    m_borderRight);
        else
            qWarning("Warning, no access to ImageProviderCache possible");
    }
    emit borderChanged();
}

// Qt Quick's images announce a new source with an argument; any signal of
// that name will do.
void BorderImageDecorator::connectSource(QQuickItem *item)
{
    const QMetaObject *mo = item->metaObject();
    const int slot = metaObject()->indexOfSlot("onSourceChanged()");
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == "sourceChanged") {
            QObject::connect(item, m, this, metaObject()->method(slot));
            return;
        }
    }
}

void BorderImageDecorator::setTarget(QQuickItem *item)
{
    m_target = item ? item : parentItem();
    if (m_target)
        connectSource(m_target);
    emit targetChanged();
    updateBorders();
}

void BorderImageDecorator::onSourceChanged()
{
    m_source = QUrl();
    if (m_target) {
        const QVariant v = m_target->property("source");
        if (v.userType() == QMetaType::QUrl)
            m_source = v.toUrl();
    }
    updateBorders();
}
