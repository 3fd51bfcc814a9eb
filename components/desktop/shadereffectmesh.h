#ifndef ZK_SHADEREFFECTMESH_H
#define ZK_SHADEREFFECTMESH_H

#include <QRectF>
#include <qopengl.h>

struct MeshAttribute
{
    int position;
    int tupleSize;
    GLenum componentType;
};

struct MeshAttributeSet
{
    int attributeCount;
    int stride;
    const MeshAttribute *attributes;
};

// Vertex x, y followed by texture s, t, all floats.
extern const MeshAttributeSet texturedPointAttributes;

// Byte size of one component of an OpenGL type (GL_BYTE ... GL_DOUBLE).
int meshComponentSize(GLenum type);

// Vertices and indices of a shader-effect item's mesh. Small index-free
// meshes (the usual four corners) live inline, without a heap block.
class MeshGeometry
{
public:
    MeshGeometry(const MeshAttributeSet &attributes, int vertexCount, int indexCount = 0,
                 GLenum indexType = GL_UNSIGNED_SHORT);
    ~MeshGeometry();
    MeshGeometry(const MeshGeometry &) = delete;
    MeshGeometry &operator=(const MeshGeometry &) = delete;

    void allocate(int vertexCount, int indexCount = 0);

    GLenum drawingMode() const { return m_drawingMode; }
    void setDrawingMode(GLenum mode) { m_drawingMode = mode; }
    int vertexCount() const { return m_vertexCount; }
    int indexCount() const { return m_indexCount; }
    GLenum indexType() const { return m_indexType; }
    const MeshAttributeSet &attributes() const { return *m_attributeSet; }
    int stride() const { return m_attributeSet->stride; }
    void *vertexData() { return m_vertexData; }
    const void *vertexData() const { return m_vertexData; }
    void *indexData() { return m_indexOffset < 0 ? nullptr : static_cast<char *>(m_vertexData) + m_indexOffset; }
    const void *indexData() const { return m_indexOffset < 0 ? nullptr : static_cast<const char *>(m_vertexData) + m_indexOffset; }
    int indexOffset() const { return m_indexOffset; }
    bool ownsData() const { return m_ownsData; }

    static void fillTexturedRect(MeshGeometry *geometry, const QRectF &rect, const QRectF &textureRect);

private:
    GLenum m_drawingMode = GL_TRIANGLE_STRIP;
    int m_vertexCount = 0;
    int m_indexCount = 0;
    GLenum m_indexType;
    const MeshAttributeSet *m_attributeSet;
    void *m_vertexData = nullptr;
    int m_indexOffset = -1;
    bool m_ownsData = false;
    alignas(8) unsigned char m_inline[64];
};

#endif
