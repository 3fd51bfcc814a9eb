#include "shadereffectitem.h"

#include "shadereffectsource.h"

#include <QColor>
#include <QHash>
#include <QMatrix4x4>
#include <QMetaProperty>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGDynamicTexture>
#include <QSGTextureProvider>
#include <QSignalMapper>
#include <QTransform>
#include <QVector3D>
#include <QtDebug>

namespace {

const char builtinVertexShader[] =
    "uniform highp mat4 qt_ModelViewProjectionMatrix;\n"
    "attribute highp vec4 qt_Vertex;\n"
    "attribute highp vec2 qt_MultiTexCoord0;\n"
    "varying highp vec2 qt_TexCoord0;\n"
    "void main(void)\n"
    "{\n"
    "qt_TexCoord0 = qt_MultiTexCoord0;\n"
    "gl_Position = qt_ModelViewProjectionMatrix * qt_Vertex;\n"
    "}\n";

const char builtinFragmentShader[] =
    "varying highp vec2 qt_TexCoord0;\n"
    "uniform lowp sampler2D source;\n"
    "void main(void)\n"
    "{\n"
    "gl_FragColor = texture2D(source, qt_TexCoord0.st);\n"
    "}\n";

const QByteArray vertexName("qt_Vertex");
const QByteArray texCoordName("qt_MultiTexCoord0");
const QByteArray matrixName("qt_ModelViewProjectionMatrix");
const QByteArray opacityName("qt_Opacity");

const QRegularExpression &declarationPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "\\b(attribute|uniform)\\b\\s*\\b(?:lowp|mediump|highp)?\\b\\s*\\b(\\w+)\\b\\s*\\b(\\w+)"));
    return re;
}

// Everything the render thread needs for one draw, copied from the item
// while the GUI thread waits.
struct DrawState
{
    QByteArray vertex;
    QByteArray fragment;
    QList<QByteArray> attributes;
    QVector<QPair<QByteArray, QVariant>> uniforms;
    QVector<QPair<QByteArray, QSGTextureProvider *>> samplers;
    bool respectsMatrix = false;
    bool respectsOpacity = false;
};

// Sets a uniform from the value of the item property of its name; values of
// other types (sampler items among them) set nothing.
void setUniformValue(QOpenGLShaderProgram *program, int loc, const QVariant &v)
{
    if (loc < 0)
        return;
    switch (int(v.userType())) {
    case QMetaType::Bool:
        program->setUniformValue(loc, GLint(v.toBool() ? 1 : 0));
        break;
    case QMetaType::Int:
        program->setUniformValue(loc, GLint(v.toInt()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        program->setUniformValue(loc, GLfloat(v.toDouble()));
        break;
    case QMetaType::QRect:
    case QMetaType::QRectF: {
        const QRectF r = v.toRectF();
        program->setUniformValue(loc, GLfloat(r.x()), GLfloat(r.y()), GLfloat(r.width()),
                                 GLfloat(r.height()));
        break;
    }
    case QMetaType::QSize:
    case QMetaType::QSizeF: {
        const QSizeF sz = v.toSizeF();
        program->setUniformValue(loc, GLfloat(sz.width()), GLfloat(sz.height()));
        break;
    }
    case QMetaType::QPoint:
    case QMetaType::QPointF: {
        const QPointF p = v.toPointF();
        program->setUniformValue(loc, GLfloat(p.x()), GLfloat(p.y()));
        break;
    }
    case QMetaType::QColor:
        program->setUniformValue(loc, v.value<QColor>());
        break;
    case QMetaType::QTransform:
        program->setUniformValue(loc, v.value<QTransform>());
        break;
    case QMetaType::QVector3D:
        program->setUniformValue(loc, v.value<QVector3D>());
        break;
    default:
        break;
    }
}

// Binds the samplers' textures from the last unit to the first, so that the
// lowest unit with a texture is left active.
void bindSamplerTextures(const DrawState &s)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    for (int i = s.samplers.size() - 1; i >= 0; --i) {
        QSGTextureProvider *provider = s.samplers.at(i).second;
        QSGTexture *texture = provider ? provider->texture() : nullptr;
        if (!texture)
            continue;
        gl->glActiveTexture(GL_TEXTURE0 + GLenum(i));
        texture->bind();
    }
}

// Captured textures are refreshed by the node that samples them, just
// before the frame is drawn; true when one changed.
bool updateSamplerTextures(const DrawState &s)
{
    bool changed = false;
    for (const auto &sampler : s.samplers) {
        QSGTextureProvider *provider = sampler.second;
        if (auto *dynamic = qobject_cast<QSGDynamicTexture *>(provider ? provider->texture() : nullptr))
            changed |= dynamic->updateTexture();
    }
    return changed;
}

class EffectMaterialShader : public QSGMaterialShader
{
public:
    EffectMaterialShader(const DrawState &s)
        : m_vertex(s.vertex)
        , m_fragment(s.fragment)
    {
        // Only the mesh's two attributes can be fed; names beyond them are
        // left unbound.
        for (int i = 0; i < s.attributes.size() && i < texturedPointAttributes.attributeCount; ++i)
            m_attributeStore.append(s.attributes.at(i));
        for (const QByteArray &a : qAsConst(m_attributeStore))
            m_attributePointers.append(a.constData());
        m_attributePointers.append(nullptr);
        for (const auto &sampler : s.samplers)
            m_samplerNames.append(sampler.first);
    }

    const char *vertexShader() const override { return m_vertex.constData(); }
    const char *fragmentShader() const override { return m_fragment.constData(); }
    const char *const *attributeNames() const override { return m_attributePointers.constData(); }

    void initialize() override
    {
        m_matrixLocation = program()->uniformLocation(matrixName.constData());
        m_opacityLocation = program()->uniformLocation(opacityName.constData());
        program()->bind();
        for (int i = 0; i < m_samplerNames.size(); ++i)
            program()->setUniformValue(m_samplerNames.at(i).constData(), GLint(i));
    }

    void updateState(const RenderState &state, QSGMaterial *newMaterial, QSGMaterial *) override;

private:
    int location(const QByteArray &name)
    {
        auto it = m_locations.find(name);
        if (it == m_locations.end())
            it = m_locations.insert(name, program()->uniformLocation(name.constData()));
        return it.value();
    }

    QByteArray m_vertex;
    QByteArray m_fragment;
    QList<QByteArray> m_attributeStore;
    QVector<const char *> m_attributePointers;
    QList<QByteArray> m_samplerNames;
    QHash<QByteArray, int> m_locations;
    int m_matrixLocation = -1;
    int m_opacityLocation = -1;
};

class EffectMaterial : public QSGMaterial
{
public:
    explicit EffectMaterial(QSGMaterialType *type)
        : m_type(type)
    {
    }
    QSGMaterialType *type() const override { return m_type; }
    QSGMaterialShader *createShader() const override { return new EffectMaterialShader(state); }
    int compare(const QSGMaterial *other) const override
    {
        // Uniform values differ from item to item: never merge two of them.
        return this == other ? 0 : (this < other ? -1 : 1);
    }

    DrawState state;

private:
    QSGMaterialType *m_type;
};

// One material type per program text, as the renderer keeps one compiled
// shader per type. Types must outlive every renderer, so they are kept.
QSGMaterialType *materialTypeFor(const QByteArray &vertex, const QByteArray &fragment)
{
    static QHash<QByteArray, QSGMaterialType *> types;
    const QByteArray key = vertex + '\0' + fragment;
    QSGMaterialType *&t = types[key];
    if (!t)
        t = new QSGMaterialType;
    return t;
}

void EffectMaterialShader::updateState(const RenderState &state, QSGMaterial *newMaterial,
                                       QSGMaterial *)
{
    const DrawState &s = static_cast<EffectMaterial *>(newMaterial)->state;
    bindSamplerTextures(s);
    if (s.respectsOpacity && m_opacityLocation >= 0)
        program()->setUniformValue(m_opacityLocation, GLfloat(state.opacity()));
    if (s.respectsMatrix && m_matrixLocation >= 0)
        program()->setUniformValue(m_matrixLocation, state.combinedMatrix());

    for (const auto &u : s.uniforms)
        setUniformValue(program(), location(u.first), u.second);
}

class EffectNode : public QSGGeometryNode
{
public:
    EffectNode() { setFlag(UsePreprocess); }
    void preprocess() override
    {
        auto *material = static_cast<EffectMaterial *>(this->material());
        if (material && updateSamplerTextures(material->state))
            markDirty(DirtyMaterial);
    }
};

// A mesh drawn by a vertex shader from QML is depth-tested on its own
// terms: depth cleared to 0 and GL_GREATER, so that where the mesh folds over
// itself the part drawn first stays in front. The scene graph's depth buffer
// orders every other item of the frame and must not be cleared in between,
// so the mesh goes into a target of the frame's size with a depth buffer of
// its own and is then laid onto the frame in the item's stacking place.
class DepthTestedMeshNode : public QSGRenderNode
{
public:
    DepthTestedMeshNode() { setFlag(UsePreprocess); }
    ~DepthTestedMeshNode() override { releaseResources(); }

    StateFlags changedStates() const override
    {
        return DepthState | StencilState | ScissorState | ColorState | BlendState | CullState
               | ViewportState | RenderTargetState;
    }
    void releaseResources() override
    {
        delete m_program;
        m_program = nullptr;
        delete m_overlay;
        m_overlay = nullptr;
        delete m_target;
        m_target = nullptr;
    }
    void preprocess() override
    {
        if (updateSamplerTextures(state))
            markDirty(DirtyMaterial);
    }
    void render(const RenderState *renderState) override;

    DrawState state;
    QByteArray vertices; // x, y, s, t per vertex, as the item's mesh holds them
    QByteArray indices;  // 16-bit, none for a single cell
    int vertexCount = 0;
    bool blending = true;

private:
    bool ensureProgram();
    bool ensureOverlay();

    QOpenGLShaderProgram *m_program = nullptr;
    QByteArray m_programKey;
    QOpenGLShaderProgram *m_overlay = nullptr;
    QOpenGLFramebufferObject *m_target = nullptr;
};

bool DepthTestedMeshNode::ensureProgram()
{
    const QByteArray key = state.vertex + '\0' + state.fragment;
    if (m_program && key == m_programKey)
        return m_program->isLinked();
    delete m_program;
    m_program = new QOpenGLShaderProgram;
    m_programKey = key;
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, state.vertex);
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, state.fragment);
    for (int i = 0; i < state.attributes.size() && i < texturedPointAttributes.attributeCount; ++i)
        if (!state.attributes.at(i).isEmpty())
            m_program->bindAttributeLocation(state.attributes.at(i).constData(),
                                             texturedPointAttributes.attributes[i].position);
    if (!m_program->link())
        return false;
    m_program->bind();
    for (int i = 0; i < state.samplers.size(); ++i)
        m_program->setUniformValue(state.samplers.at(i).first.constData(), GLint(i));
    return true;
}

bool DepthTestedMeshNode::ensureOverlay()
{
    if (m_overlay)
        return m_overlay->isLinked();
    m_overlay = new QOpenGLShaderProgram;
    m_overlay->addShaderFromSourceCode(QOpenGLShader::Vertex,
        "attribute highp vec2 corner;\n"
        "varying highp vec2 coord;\n"
        "void main(void) { coord = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n");
    m_overlay->addShaderFromSourceCode(QOpenGLShader::Fragment,
        "uniform lowp sampler2D target;\n"
        "varying highp vec2 coord;\n"
        "void main(void) { gl_FragColor = texture2D(target, coord); }\n");
    m_overlay->bindAttributeLocation("corner", 0);
    if (!m_overlay->link())
        return false;
    m_overlay->bind();
    m_overlay->setUniformValue("target", GLint(0));
    return true;
}

void DepthTestedMeshNode::render(const RenderState *renderState)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || vertexCount == 0 || !ensureProgram() || !ensureOverlay())
        return;
    QOpenGLFunctions *gl = context->functions();
    GLint frame = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame);
    GLint viewport[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    const QSize size(viewport[2], viewport[3]);
    if (size.isEmpty())
        return;
    if (!m_target || m_target->size() != size) {
        delete m_target;
        m_target = new QOpenGLFramebufferObject(size, QOpenGLFramebufferObject::Depth);
    }
    if (!m_target->isValid())
        return;

    // The mesh, into the target.
    m_target->bind();
    gl->glViewport(0, 0, size.width(), size.height());
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDepthMask(GL_TRUE);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClearDepthf(0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_GREATER);
    if (blending) {
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl->glDisable(GL_BLEND);
    }
    m_program->bind();
    bindSamplerTextures(state);
    if (state.respectsOpacity)
        m_program->setUniformValue(opacityName.constData(), GLfloat(inheritedOpacity()));
    if (state.respectsMatrix)
        m_program->setUniformValue(matrixName.constData(),
                                   *renderState->projectionMatrix() * *matrix());
    for (const auto &u : qAsConst(state.uniforms))
        setUniformValue(m_program, m_program->uniformLocation(u.first.constData()), u.second);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const int fed = qMin(state.attributes.size(), texturedPointAttributes.attributeCount);
    const char *base = vertices.constData();
    int offset = 0;
    for (int i = 0; i < fed; ++i) {
        const MeshAttribute &a = texturedPointAttributes.attributes[i];
        if (!state.attributes.at(i).isEmpty()) {
            gl->glEnableVertexAttribArray(GLuint(a.position));
            gl->glVertexAttribPointer(GLuint(a.position), a.tupleSize, a.componentType, GL_FALSE,
                                      texturedPointAttributes.stride, base + offset);
        }
        offset += a.tupleSize * meshComponentSize(a.componentType);
    }
    if (!indices.isEmpty())
        gl->glDrawElements(GL_TRIANGLE_STRIP, indices.size() / 2, GL_UNSIGNED_SHORT, indices.constData());
    else
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
    for (int i = 0; i < fed; ++i)
        if (!state.attributes.at(i).isEmpty())
            gl->glDisableVertexAttribArray(GLuint(texturedPointAttributes.attributes[i].position));
    gl->glDepthMask(GL_FALSE);
    gl->glDisable(GL_DEPTH_TEST);

    // The target, onto the frame, inside the clip the renderer gave.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(frame));
    gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (renderState->scissorEnabled()) {
        const QRect r = renderState->scissorRect();
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(r.x(), r.y(), r.width(), r.height());
    }
    if (renderState->stencilEnabled()) {
        gl->glEnable(GL_STENCIL_TEST);
        gl->glStencilFunc(GL_EQUAL, renderState->stencilValue(), 0xff);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_overlay->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_target->texture());
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glDisableVertexAttribArray(0);
}

} // namespace

ShaderEffectItem::ShaderEffectItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_geometry(texturedPointAttributes, 4)
    , m_active(isVisible())
{
    setFlag(ItemHasContents, true);
    connect(this, &QQuickItem::visibleChanged, this, &ShaderEffectItem::handleVisibilityChange);
    MeshGeometry::fillTexturedRect(&m_geometry, QRectF(0, 0, 0, 0), QRectF(0, 1, 1, -1));
}

ShaderEffectItem::~ShaderEffectItem()
{
    resetShaderState();
}

void ShaderEffectItem::setFragmentShader(const QString &code)
{
    if (code.constData() == m_fragmentShader.constData())
        return;
    m_fragmentShader = code;
    if (isComponentComplete()) {
        resetShaderState();
        collectShaderInputs();
    }
    update();
    emit fragmentShaderChanged();
}

void ShaderEffectItem::setVertexShader(const QString &code)
{
    if (code.constData() == m_vertexShader.constData())
        return;
    m_vertexShader = code;
    m_defaultVertexShader = false;
    if (isComponentComplete()) {
        resetShaderState();
        collectShaderInputs();
    }
    update();
    emit vertexShaderChanged();
}

void ShaderEffectItem::setBlending(bool enable)
{
    if (m_blending == enable)
        return;
    m_blending = enable;
    emit blendingChanged();
}

void ShaderEffectItem::setMeshResolution(const QSize &size)
{
    if (size == m_meshResolution)
        return;
    m_meshResolution = size;
    emit meshResolutionChanged();
    rebuildMesh();
}

void ShaderEffectItem::componentComplete()
{
    collectShaderInputs();
    QQuickItem::componentComplete();
}

void ShaderEffectItem::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    if (!qFuzzyCompare(newGeometry.width() + 1, oldGeometry.width() + 1)
        || !qFuzzyCompare(newGeometry.height() + 1, oldGeometry.height() + 1)) {
        QQuickItem::geometryChanged(newGeometry, oldGeometry);
        rebuildMesh();
        return;
    }
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
}

void ShaderEffectItem::rebuildMesh()
{
    const float w = float(width());
    const float h = float(height());
    const int W = m_meshResolution.width();
    const int H = m_meshResolution.height();
    if (W == 1 && H == 1) {
        if (m_geometry.vertexCount() != 4 || m_geometry.indexCount() != 0)
            m_geometry.allocate(4, 0);
        MeshGeometry::fillTexturedRect(&m_geometry, QRectF(0, 0, w, h), QRectF(0, 1, 1, -1));
    } else {
        m_geometry.allocate((W + 1) * (H + 1), (W + 2) * H * 2);
        auto *v = static_cast<float *>(m_geometry.vertexData());
        for (int i = 0; i <= H; ++i) {
            for (int j = 0; j <= W; ++j) {
                const float fx = float(j) / float(W);
                const float fy = float(i) / float(H);
                *v++ = w * fx;
                *v++ = h * fy;
                *v++ = fx;
                *v++ = 1.0f - fy;
            }
        }
        auto *idx = static_cast<quint16 *>(m_geometry.indexData());
        for (int i = 0; i < H; ++i) {
            const int b = i * (W + 1);
            *idx++ = quint16(b + W + 1);
            for (int k = b; k <= b + W; ++k) {
                *idx++ = quint16(k + W + 1);
                *idx++ = quint16(k);
            }
            *idx++ = quint16(b + W);
        }
    }
    m_meshDirty = true;
    update();
}

void ShaderEffectItem::resetShaderState()
{
    disconnectUniformSignals();
    m_attributeNames.clear();
    m_uniformNames.clear();
    m_respectsMatrix = false;
    m_respectsOpacity = false;
    for (SamplerSource &s : m_sources) {
        if (m_active && s.source) {
            disconnect(s.source, &ShaderEffectSource::repaintRequired, this, &ShaderEffectItem::markDirty);
            s.source->releaseUser();
        }
    }
    for (SamplerSource &s : m_sources)
        delete s.mapper;
    m_sources.clear();
    m_programDirty = true;
}

void ShaderEffectItem::collectShaderInputs()
{
    scanShaderDeclarations(m_vertexShader.isEmpty() ? QString::fromLatin1(builtinVertexShader)
                                                    : m_vertexShader);
    scanShaderDeclarations(m_fragmentShader.isEmpty() ? QString::fromLatin1(builtinFragmentShader)
                                                      : m_fragmentShader);
    for (const QByteArray &name : {vertexName, texCoordName})
        if (!m_attributeNames.contains(name))
            qWarning("ShaderEffectItem: Missing reference to '%s'.", name.constData());
    if (!m_respectsMatrix)
        qWarning("ShaderEffectItem: Missing reference to 'qt_ModelViewProjectionMatrix'.");
    for (int i = 0; i < m_sources.size(); ++i)
        assignSource(property(m_sources.at(i).name.constData()), i);
    connectUniformSignals();
}

void ShaderEffectItem::scanShaderDeclarations(const QString &code)
{
    const QRegularExpression &re = declarationPattern();
    int from = 0;
    QRegularExpressionMatch m;
    while ((m = re.match(code, from)).hasMatch()) {
        const QByteArray decl = m.captured(1).toLatin1();
        const QByteArray type = m.captured(2).toLatin1();
        const QByteArray name = m.captured(3).toLatin1();
        if (decl == "attribute") {
            if (name == vertexName) {
                m_attributeNames.prepend(vertexName);
            } else if (name == texCoordName) {
                if (m_attributeNames.isEmpty())
                    m_attributeNames.prepend(QByteArray());
                m_attributeNames.insert(1, texCoordName);
            } else {
                qWarning("ShaderEffectItem: Attribute '%s' not recognized.", name.constData());
            }
        } else {
            if (name == matrixName) {
                m_respectsMatrix = true;
            } else if (name == opacityName) {
                m_respectsOpacity = true;
            } else {
                m_uniformNames.insert(name);
                if (type == "sampler2D") {
                    SamplerSource s;
                    s.name = name;
                    m_sources.append(s);
                }
            }
        }
        from = m.capturedStart() + 1;
    }
}

void ShaderEffectItem::assignSource(const QVariant &value, int index)
{
    SamplerSource &s = m_sources[index];
    if (m_active && s.source) {
        disconnect(s.source, &ShaderEffectSource::repaintRequired, this, &ShaderEffectItem::markDirty);
        s.source->releaseUser();
    }
    s.source = nullptr;
    s.item = nullptr;

    if (value.isNull())
        return;
    QObject *obj = value.value<QObject *>();
    if (!obj) {
        qWarning("Could not assign source of type '%s' to property '%s'.", value.typeName(),
                 s.name.constData());
        return;
    }
    s.source = qobject_cast<ShaderEffectSource *>(obj);
    s.item = qobject_cast<QQuickItem *>(obj);
    if (!s.item)
        qWarning("Could not assign property '%s', did not implement QDeclarativeItem.", s.name.constData());
    if (!s.source)
        qWarning("Could not assign property '%s', did not implement ShaderEffectSource.", s.name.constData());
    if (s.item && !s.item->parentItem())
        s.item->setParentItem(this);
    if (m_active && s.source) {
        s.source->addUser();
        connect(s.source, &ShaderEffectSource::repaintRequired, this, &ShaderEffectItem::markDirty);
    }
    update();
}

void ShaderEffectItem::connectUniformSignals()
{
    const QMetaObject *mo = metaObject();
    const int markDirtyIndex = mo->indexOfSlot("markDirty()");
    for (const QByteArray &name : qAsConst(m_uniformNames)) {
        const int pi = mo->indexOfProperty(name.constData());
        if (pi < 0) {
            qWarning("ShaderEffectItem: '%s' does not have a matching property!", name.constData());
            continue;
        }
        const QMetaProperty p = mo->property(pi);
        if (!p.hasNotifySignal()) {
            qWarning("ShaderEffectItem: property '%s' does not have notification method!", name.constData());
            continue;
        }
        m_uniformConnections.append(
            connect(this, p.notifySignal(), this, mo->method(markDirtyIndex)));
    }
    for (int i = 0; i < m_sources.size(); ++i) {
        SamplerSource &s = m_sources[i];
        const int pi = mo->indexOfProperty(s.name.constData());
        if (pi < 0) {
            qWarning("ShaderEffectItem: '%s' does not have a matching source!", s.name.constData());
            continue;
        }
        const QMetaProperty p = mo->property(pi);
        if (!p.hasNotifySignal())
            continue;
        if (!s.mapper) {
            s.mapper = new QSignalMapper(this);
            connect(s.mapper, &QSignalMapper::mappedInt, this, &ShaderEffectItem::changeSource);
        }
        s.mapper->setMapping(this, i);
        s.connections.append(connect(this, p.notifySignal(), s.mapper,
                                     s.mapper->metaObject()->method(
                                         s.mapper->metaObject()->indexOfSlot("map()"))));
    }
}

void ShaderEffectItem::disconnectUniformSignals()
{
    for (const auto &c : qAsConst(m_uniformConnections))
        disconnect(c);
    m_uniformConnections.clear();
    for (SamplerSource &s : m_sources) {
        for (const auto &c : qAsConst(s.connections))
            disconnect(c);
        s.connections.clear();
    }
}

void ShaderEffectItem::changeSource(int index)
{
    if (index < 0 || index >= m_sources.size())
        return;
    assignSource(property(m_sources.at(index).name.constData()), index);
}

void ShaderEffectItem::handleVisibilityChange()
{
    setActive(isVisible());
}

void ShaderEffectItem::markDirty()
{
    update();
}

void ShaderEffectItem::setActive(bool active)
{
    if (m_active == active)
        return;
    if (m_active) {
        for (SamplerSource &s : m_sources) {
            if (s.source) {
                disconnect(s.source, &ShaderEffectSource::repaintRequired, this, &ShaderEffectItem::markDirty);
                s.source->releaseUser();
            }
        }
    }
    m_active = active;
    if (m_active) {
        for (SamplerSource &s : m_sources) {
            if (s.source) {
                s.source->addUser();
                connect(s.source, &ShaderEffectSource::repaintRequired, this, &ShaderEffectItem::markDirty);
            }
        }
    }
    emit activeChanged();
    update();
}

bool ShaderEffectItem::buildProgram()
{
    // A trial build in the render thread's context: the renderer itself
    // gives no way to learn that a program failed, and a failed one must
    // draw nothing.
    QOpenGLShaderProgram program;
    const QString vs = m_vertexShader.isEmpty() ? QString::fromLatin1(builtinVertexShader) : m_vertexShader;
    const QString fs = m_fragmentShader.isEmpty() ? QString::fromLatin1(builtinFragmentShader) : m_fragmentShader;
    // A shader that does not compile is left out of the program, and some
    // drivers link what is left: count it as a failed link.
    const bool compiled = program.addShaderFromSourceCode(QOpenGLShader::Vertex, vs)
                          & program.addShaderFromSourceCode(QOpenGLShader::Fragment, fs);
    for (int i = 0; i < m_attributeNames.size() && i < texturedPointAttributes.attributeCount; ++i)
        if (!m_attributeNames.at(i).isEmpty())
            program.bindAttributeLocation(m_attributeNames.at(i).constData(),
                                          texturedPointAttributes.attributes[i].position);
    const bool linked = compiled && program.link();
    if (!linked) {
        qWarning("ShaderEffectItem: Shader compilation failed:");
        qWarning() << program.log();
    }
    for (const QByteArray &name : {vertexName, texCoordName})
        if (!m_attributeNames.contains(name))
            qWarning("ShaderEffectItem: Missing reference to '%s'.", name.constData());
    if (!m_respectsMatrix)
        qWarning("ShaderEffectItem: Missing reference to 'qt_ModelViewProjectionMatrix'.");
    m_programDirty = !linked;
    return linked;
}

QSGNode *ShaderEffectItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    QSGNode *node = oldNode;
    auto drop = [&node]() -> QSGNode * {
        delete node;
        return nullptr;
    };
    if (!m_active)
        return drop();

    QQuickWindow *win = window();
    if (!win || win->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL
        || !QOpenGLContext::currentContext()) {
        if (!m_openGLWarningGiven) {
            qWarning("ShaderEffectItem::paint - OpenGL not available");
            m_openGLWarningGiven = true;
        }
        return drop();
    }
    if (!m_shaderSupportTested) {
        m_shaderSupportTested = true;
        m_hasShaderPrograms = QOpenGLShaderProgram::hasOpenGLShaderPrograms(QOpenGLContext::currentContext());
        if (!m_hasShaderPrograms)
            qWarning("ShaderEffectItem::paint - Shader programs are not supported");
    }
    if (!m_hasShaderPrograms)
        return drop();
    if (m_programDirty) {
        if (!buildProgram())
            return drop();
        delete node; // a new program needs a new material type
        node = nullptr;
    }

    DrawState state;
    state.vertex = (m_vertexShader.isEmpty() ? QString::fromLatin1(builtinVertexShader) : m_vertexShader).toUtf8();
    state.fragment = (m_fragmentShader.isEmpty() ? QString::fromLatin1(builtinFragmentShader) : m_fragmentShader).toUtf8();
    state.attributes = m_attributeNames;
    state.respectsMatrix = m_respectsMatrix;
    state.respectsOpacity = m_respectsOpacity;
    for (const QByteArray &name : qAsConst(m_uniformNames))
        state.uniforms.append(qMakePair(name, property(name.constData())));
    for (const SamplerSource &s : qAsConst(m_sources)) {
        QSGTextureProvider *provider = s.source ? s.source->captureProvider() : nullptr;
        state.samplers.append(qMakePair(s.name, provider));
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this,
                    &ShaderEffectItem::markDirty, Qt::UniqueConnection);
    }
    m_blendingInUse = m_blending;

    // The built-in vertex shader draws without a depth test, like any other
    // item; one from QML draws with its own (see DepthTestedMeshNode).
    const QSGNode::NodeType wanted = m_defaultVertexShader ? QSGNode::GeometryNodeType
                                                           : QSGNode::RenderNodeType;
    if (node && node->type() != wanted) {
        delete node;
        node = nullptr;
    }
    if (!m_defaultVertexShader) {
        auto *mesh = static_cast<DepthTestedMeshNode *>(node);
        if (!mesh) {
            mesh = new DepthTestedMeshNode;
            m_meshDirty = true;
        }
        mesh->state = state;
        mesh->blending = m_blending;
        if (m_meshDirty) {
            mesh->vertexCount = m_geometry.vertexCount();
            mesh->vertices = QByteArray(static_cast<const char *>(m_geometry.vertexData()),
                                        m_geometry.vertexCount() * m_geometry.stride());
            mesh->indices = m_geometry.indexCount()
                                ? QByteArray(static_cast<const char *>(m_geometry.indexData()),
                                             m_geometry.indexCount() * 2)
                                : QByteArray();
            m_meshDirty = false;
        }
        mesh->markDirty(QSGNode::DirtyMaterial);
        return mesh;
    }

    auto *geometryNode = static_cast<QSGGeometryNode *>(node);
    if (!geometryNode) {
        geometryNode = new EffectNode;
        auto *material = new EffectMaterial(materialTypeFor(state.vertex, state.fragment));
        geometryNode->setMaterial(material);
        geometryNode->setFlag(QSGNode::OwnsMaterial);
        m_meshDirty = true;
    }
    auto *material = static_cast<EffectMaterial *>(geometryNode->material());
    material->state = state;
    material->setFlag(QSGMaterial::Blending, m_blending);

    if (m_meshDirty || !geometryNode->geometry()) {
        auto *g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(),
                                  m_geometry.vertexCount(), m_geometry.indexCount(),
                                  QSGGeometry::UnsignedShortType);
        g->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        memcpy(g->vertexData(), m_geometry.vertexData(), size_t(m_geometry.vertexCount() * m_geometry.stride()));
        if (m_geometry.indexCount())
            memcpy(g->indexData(), m_geometry.indexData(), size_t(m_geometry.indexCount()) * 2);
        geometryNode->setGeometry(g);
        geometryNode->setFlag(QSGNode::OwnsGeometry);
        m_meshDirty = false;
        geometryNode->markDirty(QSGNode::DirtyGeometry);
    }
    geometryNode->markDirty(QSGNode::DirtyMaterial);
    return geometryNode;
}
