#include "shadereffect.h"

#include "shadereffectsource.h"

#include <QQuickItem>
#include <QtDebug>

ShaderEffect::ShaderEffect(QQuickItem *item)
    : QObject(item)
{
    setObjectName(QStringLiteral("zk_shadereffect"));
}

ShaderEffect *ShaderEffect::of(const QQuickItem *item)
{
    return item ? item->findChild<ShaderEffect *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ShaderEffect::addRenderTarget(ShaderEffectSource *target)
{
    if (!m_renderTargets.contains(target))
        m_renderTargets.append(target);
}

void ShaderEffect::removeRenderTarget(ShaderEffectSource *target)
{
    const int i = m_renderTargets.indexOf(target);
    if (i < 0) {
        qWarning("ShaderEffect::removeRenderTarget - did not find target.");
        return;
    }
    m_renderTargets.removeAt(i);
}

bool ShaderEffect::takeTargetsChanged()
{
    const bool was = m_targetsChanged;
    m_targetsChanged = false;
    return was;
}

bool ShaderEffect::hidesSource() const
{
    for (ShaderEffectSource *t : m_renderTargets)
        if (t->hideSource())
            return true;
    return false;
}
