#ifndef ZK_SHADEREFFECTITEM_H
#define ZK_SHADEREFFECTITEM_H

#include "shadereffectmesh.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QSize>
#include <QVector>

class QSignalMapper;
class ShaderEffectSource;

// Draws itself with a GLSL program given in QML. Uniforms take the values of
// the item's properties of the same names; each sampler2D takes the texture
// of the ShaderEffectSource held by the property of its name.
class ShaderEffectItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString fragmentShader READ fragmentShader WRITE setFragmentShader NOTIFY fragmentShaderChanged)
    Q_PROPERTY(QString vertexShader READ vertexShader WRITE setVertexShader NOTIFY vertexShaderChanged)
    Q_PROPERTY(bool blending READ blending WRITE setBlending NOTIFY blendingChanged)
    Q_PROPERTY(QSize meshResolution READ meshResolution WRITE setMeshResolution NOTIFY meshResolutionChanged)
public:
    explicit ShaderEffectItem(QQuickItem *parent = nullptr);
    ~ShaderEffectItem() override;

    QString fragmentShader() const { return m_fragmentShader; }
    void setFragmentShader(const QString &code);
    QString vertexShader() const { return m_vertexShader; }
    void setVertexShader(const QString &code);
    bool blending() const { return m_blending; }
    void setBlending(bool enable);
    QSize meshResolution() const { return m_meshResolution; }
    void setMeshResolution(const QSize &size);

    // Inspection for tests.
    const MeshGeometry &mesh() const { return m_geometry; }
    QList<QByteArray> attributeNames() const { return m_attributeNames; }
    QSet<QByteArray> uniformNames() const { return m_uniformNames; }
    bool effectActive() const { return m_active; }
    bool blendingInUse() const { return m_blendingInUse; }
    int samplerCount() const { return m_sources.size(); }
    ShaderEffectSource *samplerSource(int i) const { return m_sources.value(i).source; }

Q_SIGNALS:
    void fragmentShaderChanged();
    void vertexShaderChanged();
    void blendingChanged();
    void activeChanged();
    void meshResolutionChanged();

protected:
    void componentComplete() override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;

private Q_SLOTS:
    void changeSource(int index);
    void handleVisibilityChange();
    void markDirty();

private:
    struct SamplerSource
    {
        QPointer<ShaderEffectSource> source;
        QPointer<QQuickItem> item;
        QByteArray name;
        QSignalMapper *mapper = nullptr;
        QVector<QMetaObject::Connection> connections;
    };

    void setActive(bool active);
    void resetShaderState();
    void collectShaderInputs();
    void scanShaderDeclarations(const QString &code);
    void assignSource(const QVariant &value, int index);
    void connectUniformSignals();
    void disconnectUniformSignals();
    bool buildProgram();
    void rebuildMesh();

    QString m_fragmentShader;
    QString m_vertexShader;
    QList<QByteArray> m_attributeNames;
    QSet<QByteArray> m_uniformNames;
    QSize m_meshResolution = QSize(1, 1);
    MeshGeometry m_geometry;
    QVector<SamplerSource> m_sources;
    QVector<QMetaObject::Connection> m_uniformConnections;
    bool m_blending = true;
    bool m_blendingInUse = true;
    bool m_programDirty = true;
    bool m_programLinked = false;
    bool m_active;
    bool m_respectsMatrix = false;
    bool m_respectsOpacity = false;
    bool m_openGLWarningGiven = false;
    bool m_shaderSupportTested = false;
    bool m_hasShaderPrograms = false;
    bool m_defaultVertexShader = true;
    bool m_meshDirty = true;
};

#endif
