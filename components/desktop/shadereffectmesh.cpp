#include "shadereffectmesh.h"

#include <cstdlib>

namespace {
const MeshAttribute texturedPoint[] = {{0, 2, GL_FLOAT}, {1, 2, GL_FLOAT}};
}

const MeshAttributeSet texturedPointAttributes = {2, 16, texturedPoint};

int meshComponentSize(GLenum type)
{
    // GL_BYTE (0x1400) up to GL_DOUBLE (0x140A).
    static const int sizes[] = {1, 1, 2, 2, 4, 4, 4, 2, 3, 4, 8};
    if (type < 0x1400 || type > 0x140A)
        return 0;
    return sizes[type - 0x1400];
}

MeshGeometry::MeshGeometry(const MeshAttributeSet &attributes, int vertexCount, int indexCount,
                           GLenum indexType)
    : m_indexType(indexType)
    , m_attributeSet(&attributes)
{
    allocate(vertexCount, indexCount);
}

MeshGeometry::~MeshGeometry()
{
    if (m_ownsData)
        std::free(m_vertexData);
}

void MeshGeometry::allocate(int vertexCount, int indexCount)
{
    if (vertexCount == m_vertexCount && indexCount == m_indexCount && m_vertexData)
        return;
    m_vertexCount = vertexCount;
    m_indexCount = indexCount;
    const int vertexBytes = vertexCount * m_attributeSet->stride;
    if (m_ownsData)
        std::free(m_vertexData);
    m_vertexData = nullptr;
    m_ownsData = false;
    if (indexCount <= 0 && vertexBytes <= int(sizeof(m_inline))) {
        m_vertexData = m_inline;
        m_indexOffset = -1;
        return;
    }
    const int indexSize = m_indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    m_vertexData = std::malloc(size_t(vertexBytes + indexCount * indexSize));
    m_indexOffset = vertexBytes;
    m_ownsData = true;
}

void MeshGeometry::fillTexturedRect(MeshGeometry *g, const QRectF &r, const QRectF &t)
{
    Q_ASSERT(g->vertexCount() == 4 && g->stride() == 16);
    auto *v = static_cast<float *>(g->vertexData());
    const float l = float(r.x()), rt = float(r.x() + r.width());
    const float tp = float(r.y()), b = float(r.y() + r.height());
    const float tl = float(t.x()), tr = float(t.x() + t.width());
    const float tt = float(t.y()), tb = float(t.y() + t.height());
    const float data[16] = {l, tp, tl, tt, rt, tp, tr, tt, l, b, tl, tb, rt, b, tr, tb};
    for (int i = 0; i < 16; ++i)
        v[i] = data[i];
}
