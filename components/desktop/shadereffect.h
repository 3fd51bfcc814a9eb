#ifndef ZK_SHADEREFFECT_H
#define ZK_SHADEREFFECT_H

#include <QList>
#include <QObject>

class QQuickItem;
class ShaderEffectSource;

// Lives on an item that shader-effect sources capture and keeps the list of
// those sources. The scene graph renders the captures itself; this object
// says which sources are capturing the item and whether any hides it.
class ShaderEffect : public QObject
{
    Q_OBJECT
public:
    explicit ShaderEffect(QQuickItem *item);

    // The effect installed on item, or null.
    static ShaderEffect *of(const QQuickItem *item);

    void addRenderTarget(ShaderEffectSource *target);
    void removeRenderTarget(ShaderEffectSource *target);
    const QList<ShaderEffectSource *> &renderTargets() const { return m_renderTargets; }

    // Set when the item or a target's rectangle or size changed.
    void sourceChanged() { m_targetsChanged = true; }
    bool targetsChanged() const { return m_targetsChanged; }
    // Clears the change mark; true when there was one.
    bool takeTargetsChanged();
    bool hidesSource() const;

private:
    QList<ShaderEffectSource *> m_renderTargets;
    bool m_targetsChanged = true;
};

#endif
