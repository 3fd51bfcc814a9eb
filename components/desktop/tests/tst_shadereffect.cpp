#include "shadereffect.h"
#include "shadereffectitem.h"
#include "shadereffectmesh.h"
#include "shadereffectsource.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QByteArray header = "import QtQuick 2.15\nimport Qt.labs.Mx 1.0\n";
}

class ShaderEffectTest : public QObject
{
    Q_OBJECT
    QQmlEngine *m_engine = nullptr;

    QObject *create(const QByteArray &body)
    {
        QQmlComponent c(m_engine);
        c.setData(header + body, QUrl());
        QObject *obj = c.create();
        if (!obj)
            qWarning() << c.errorString();
        return obj;
    }

    static bool softwareScene()
    {
        return qgetenv("QT_QUICK_BACKEND") == "software";
    }

    // A 100 x 100 window of the given colour holding the QML body, not yet shown.
    QQuickItem *place(QQuickWindow &window, const QColor &background, const QByteArray &body,
                      QScopedPointer<QObject> &holder)
    {
        window.setColor(background);
        window.resize(100, 100);
        holder.reset(create(body));
        auto *item = qobject_cast<QQuickItem *>(holder.data());
        if (item)
            item->setParentItem(window.contentItem());
        return item;
    }

    // The first frame whose pixel at p is no longer the background, or the
    // last one grabbed within ten seconds.
    static QImage frameChangedAt(QQuickWindow &window, const QPoint &p, const QColor &background)
    {
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        do {
            shot = window.grabWindow();
            if (!shot.isNull() && QColor(shot.pixel(p)) != background)
                break;
            QTest::qWait(50);
        } while (waited.elapsed() < 10000);
        return shot;
    }

private slots:
    void initTestCase()
    {
        qmlRegisterType<ShaderEffectItem>("Qt.labs.Mx", 1, 0, "ShaderEffectItem");
        qmlRegisterType<ShaderEffectSource>("Qt.labs.Mx", 1, 0, "ShaderEffectSource");
        m_engine = new QQmlEngine(this);
    }

    void meshAllocation_data()
    {
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("indices");
        QTest::addColumn<bool>("heap");
        QTest::addColumn<int>("indexOffset");
        QTest::newRow("four corners inline") << 4 << 0 << false << -1;
        QTest::newRow("five vertices") << 5 << 0 << true << 80;
        QTest::newRow("one index") << 4 << 1 << true << 64;
        QTest::newRow("grid 2x1") << 6 << 8 << true << 96;
    }
    void meshAllocation()
    {
        QFETCH(int, vertices);
        QFETCH(int, indices);
        QFETCH(bool, heap);
        QFETCH(int, indexOffset);
        MeshGeometry g(texturedPointAttributes, 4);
        QVERIFY(!g.ownsData());
        g.allocate(vertices, indices);
        QCOMPARE(g.ownsData(), heap);
        QCOMPARE(g.indexOffset(), indexOffset);
        QCOMPARE(g.indexData() == nullptr, indexOffset < 0);
        if (indexOffset >= 0)
            QCOMPARE(static_cast<char *>(g.indexData()) - static_cast<char *>(g.vertexData()),
                     ptrdiff_t(indexOffset));
        void *before = g.vertexData();
        g.allocate(vertices, indices);
        QCOMPARE(g.vertexData(), before);
        QCOMPARE(g.drawingMode(), GLenum(GL_TRIANGLE_STRIP));
    }

    void texturedRectCorners()
    {
        MeshGeometry g(texturedPointAttributes, 4);
        MeshGeometry::fillTexturedRect(&g, QRectF(1, 2, 10, 20), QRectF(0, 1, 1, -1));
        const float *v = static_cast<const float *>(g.vertexData());
        const float expected[16] = {1, 2, 0, 1, 11, 2, 1, 1, 1, 22, 0, 0, 11, 22, 1, 0};
        for (int i = 0; i < 16; ++i)
            QCOMPARE(v[i], expected[i]);
        QCOMPARE(meshComponentSize(GL_FLOAT), 4);
        QCOMPARE(meshComponentSize(GL_UNSIGNED_SHORT), 2);
        QCOMPARE(meshComponentSize(GL_DOUBLE), 8);
    }

    void gridMesh()
    {
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: 'source' does not have a matching property!");
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: 'source' does not have a matching source!");
        QScopedPointer<QObject> obj(create("ShaderEffectItem { width: 100; height: 50 }"));
        auto *item = qobject_cast<ShaderEffectItem *>(obj.data());
        QVERIFY(item);
        QCOMPARE(item->mesh().vertexCount(), 4);
        QCOMPARE(item->mesh().indexCount(), 0);
        QCOMPARE(static_cast<const float *>(item->mesh().vertexData())[4], 100.0f);

        item->setMeshResolution(QSize(2, 1));
        QCOMPARE(item->mesh().vertexCount(), 6);
        QCOMPARE(item->mesh().indexCount(), 8);
        const quint16 *idx = static_cast<const quint16 *>(item->mesh().indexData());
        const quint16 expected[8] = {3, 3, 0, 4, 1, 5, 2, 2};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(idx[i], expected[i]);
        const float *v = static_cast<const float *>(item->mesh().vertexData());
        // Vertex (row 1, column 1): middle of the bottom edge, t = 0.
        QCOMPARE(v[4 * 4 + 0], 50.0f);
        QCOMPARE(v[4 * 4 + 1], 50.0f);
        QCOMPARE(v[4 * 4 + 2], 0.5f);
        QCOMPARE(v[4 * 4 + 3], 0.0f);

        item->setMeshResolution(QSize(1, 1));
        QCOMPARE(item->mesh().vertexCount(), 4);
        QVERIFY(!item->mesh().ownsData());
        item->setWidth(100 + 1e-13);
        QCOMPARE(static_cast<const float *>(item->mesh().vertexData())[4], 100.0f);
        item->setWidth(120);
        QCOMPARE(static_cast<const float *>(item->mesh().vertexData())[4], 120.0f);
    }

    void declarationsAreScanned()
    {
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: Missing reference to 'qt_Vertex'.");
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: Attribute 'extra' not recognized.");
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: 'missing' does not have a matching property!");
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: 'source' does not have a matching property!");
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: 'source' does not have a matching source!");
        QScopedPointer<QObject> obj(create(
            "ShaderEffectItem { width: 10; height: 10\n"
            "  property real amount: 0.5\n"
            "  vertexShader: 'uniform highp mat4 qt_ModelViewProjectionMatrix;"
            " attribute highp vec2 qt_MultiTexCoord0; attribute lowp float extra;"
            " uniform lowp float amount; uniform lowp float missing; void main() {}'\n"
            "}"));
        auto *item = qobject_cast<ShaderEffectItem *>(obj.data());
        QVERIFY(item);
        QCOMPARE(item->attributeNames(), (QList<QByteArray>{QByteArray(), "qt_MultiTexCoord0"}));
        QVERIFY(item->uniformNames().contains("amount"));
        QVERIFY(item->uniformNames().contains("missing"));
        QVERIFY(!item->uniformNames().contains("qt_ModelViewProjectionMatrix"));
        QCOMPARE(item->samplerCount(), 1); // "source" of the built-in fragment shader
    }

    void sourcesFollowVisibility()
    {
        QScopedPointer<QObject> obj(create(
            "Item { width: 50; height: 50\n"
            "  Rectangle { id: r; objectName: 'r'; width: 10.9; height: 0.5 }\n"
            "  ShaderEffectSource { id: s1; objectName: 's1'; sourceItem: r }\n"
            "  ShaderEffectSource { id: s2; objectName: 's2'; sourceItem: r }\n"
            "  ShaderEffectItem { objectName: 'fx'; width: 50; height: 50; property variant source: s1 }\n"
            "}"));
        QVERIFY(obj);
        auto *fx = obj->findChild<ShaderEffectItem *>(QStringLiteral("fx"));
        auto *s1 = obj->findChild<ShaderEffectSource *>(QStringLiteral("s1"));
        auto *s2 = obj->findChild<ShaderEffectSource *>(QStringLiteral("s2"));
        auto *r = obj->findChild<QQuickItem *>(QStringLiteral("r"));
        QVERIFY(fx && s1 && s2 && r);
        QCOMPARE(s1->users(), 1);
        QCOMPARE(s2->users(), 0);
        QCOMPARE(fx->samplerSource(0), s1);
        QVERIFY(ShaderEffect::of(r));
        QCOMPARE(ShaderEffect::of(r)->renderTargets().size(), 1);
        QCOMPARE(s1->textureExtent(), QSize(10, 1));

        QSignalSpy active(fx, &ShaderEffectItem::activeChanged);
        fx->setVisible(false);
        QCOMPARE(active.count(), 1);
        QCOMPARE(s1->users(), 0);
        QCOMPARE(ShaderEffect::of(r)->renderTargets().size(), 0);
        fx->setVisible(true);
        QCOMPARE(s1->users(), 1);

        // A new source for the same sampler releases the old one.
        fx->setProperty("source", QVariant::fromValue(static_cast<QObject *>(s2)));
        QCOMPARE(s1->users(), 0);
        QCOMPARE(s2->users(), 1);
        QCOMPARE(fx->samplerSource(0), s2);

        QTest::ignoreMessage(QtWarningMsg, "Could not assign source of type 'QString' to property 'source'.");
        fx->setProperty("source", QStringLiteral("not an item"));
        QCOMPARE(s2->users(), 0);
    }

    void sourceSizeAndOwnership()
    {
        ShaderEffectSource source;
        QQuickItem item;
        item.setSize(QSizeF(30, 20));
        QSignalSpy changed(&source, &ShaderEffectSource::sourceItemChanged);
        QSignalSpy widths(&source, &QQuickItem::widthChanged);
        source.setSourceItem(&item);
        QCOMPARE(item.parentItem(), &source);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(widths.count(), 1);
        source.setSourceItem(&item);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(source.width(), 0.0); // the item's own size does not follow

        source.setTextureSize(QSize(0, 100));
        QCOMPARE(source.textureExtent(), QSize(30, 20));
        source.setTextureSize(QSize(64, 32));
        QCOMPARE(source.textureExtent(), QSize(64, 32));
        source.setTextureSize(QSize());
        item.setWidth(40);
        QCOMPARE(source.textureExtent(), QSize(40, 20));

        // Without a user nothing is installed on the item.
        source.setHideSource(true);
        source.setLive(false);
        QVERIFY(!ShaderEffect::of(&item));
        source.addUser();
        QVERIFY(ShaderEffect::of(&item));
        QVERIFY(ShaderEffect::of(&item)->hidesSource());
        source.releaseUser();
        QVERIFY(ShaderEffect::of(&item)->renderTargets().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "ShaderEffect::removeRenderTarget - did not find target.");
        ShaderEffect::of(&item)->removeRenderTarget(&source);
        item.setParentItem(nullptr);
    }

    void rendersThroughTheShader_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("constant colour") << QByteArray(
            "ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; property variant source\n"
            "  fragmentShader: 'void main(void) { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }' }")
                                         << QColor(Qt::blue);
        QTest::newRow("uniform from a property") << QByteArray(
            "ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; property color tint: '#ff00ff'\n"
            "  fragmentShader: 'uniform lowp vec4 tint; void main(void) { gl_FragColor = tint; }' }")
                                                 << QColor(Qt::magenta);
        QTest::newRow("texture of a captured item") << QByteArray(
            "Item { anchors.fill: parent\n"
            "  Rectangle { id: green; width: 30; height: 30; color: '#00ff00' }\n"
            "  ShaderEffectSource { id: src; sourceItem: green; hideSource: true }\n"
            "  ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; property variant source: src }\n"
            "}") << QColor(Qt::green);
    }
    void rendersThroughTheShader()
    {
        QFETCH(QByteArray, body);
        QFETCH(QColor, expected);
        QQuickWindow window;
        window.setColor(Qt::red);
        window.resize(100, 100);
        QScopedPointer<QObject> obj(create(body));
        auto *item = qobject_cast<QQuickItem *>(obj.data());
        QVERIFY(item);
        item->setParentItem(window.contentItem());
        const bool software = window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL;
        if (software)
            QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem::paint - OpenGL not available");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage shot;
        if (software) {
            QTRY_VERIFY_WITH_TIMEOUT(!(shot = window.grabWindow()).isNull(), 10000);
            QCOMPARE(QColor(shot.pixel(70, 70)), QColor(Qt::red));
            if (!softwareScene())
                QSKIP("OpenGL is not available to the scene graph here; the item only warns");
            return;
        }
        // The capture may need a frame or two before the effect sees it.
        QElapsedTimer waited;
        waited.start();
        do {
            shot = window.grabWindow();
            if (!shot.isNull() && QColor(shot.pixel(50, 50)) == expected)
                break;
            QTest::qWait(50);
        } while (waited.elapsed() < 10000);
        QCOMPARE(QColor(shot.pixel(10, 10)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(90, 90)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(75, 75)), expected);
    }

    // A source whose top and bottom differ, drawn by the built-in shaders and,
    // for comparison, by Qt Quick's own effect: both must keep red on top.
    void capturedItemKeepsItsOrientation_data()
    {
        QTest::addColumn<QByteArray>("effect");
        QTest::newRow("built-in shaders, one cell") << QByteArray(
            "ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; property variant source: src }");
        QTest::newRow("built-in shaders, grid mesh") << QByteArray(
            "ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; meshResolution: Qt.size(4, 3)\n"
            "  property variant source: src }");
        QTest::newRow("own vertex shader") << QByteArray(
            "ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; property variant source: src\n"
            "  vertexShader: 'uniform highp mat4 qt_ModelViewProjectionMatrix;"
            " attribute highp vec4 qt_Vertex; attribute highp vec2 qt_MultiTexCoord0;"
            " varying highp vec2 qt_TexCoord0; void main(void) { qt_TexCoord0 = qt_MultiTexCoord0;"
            " gl_Position = qt_ModelViewProjectionMatrix * qt_Vertex; }' }");
        QTest::newRow("Qt Quick's effect") << QByteArray(
            "ShaderEffect { x: 20; y: 20; width: 60; height: 60\n"
            "  property variant source: Q.ShaderEffectSource { sourceItem: pane; hideSource: true } }");
    }
    void capturedItemKeepsItsOrientation()
    {
        QFETCH(QByteArray, effect);
        if (softwareScene())
            QSKIP("OpenGL is not available to the scene graph here; the item only warns");
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(100, 100);
        QQmlComponent c(m_engine);
        c.setData("import QtQuick 2.15\nimport QtQuick 2.15 as Q\nimport Qt.labs.Mx 1.0\n"
                  "Item { anchors.fill: parent\n"
                  "  Column { id: pane; width: 30\n"
                  "    Rectangle { width: 30; height: 15; color: '#ff0000' }\n"
                  "    Rectangle { width: 30; height: 15; color: '#0000ff' } }\n"
                  "  ShaderEffectSource { id: src; sourceItem: pane; hideSource: true }\n"
                  + effect + "\n}",
                  QUrl());
        QScopedPointer<QObject> obj(c.create());
        auto *item = qobject_cast<QQuickItem *>(obj.data());
        QVERIFY2(item, qPrintable(c.errorString()));
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("the scene graph does not draw through OpenGL here");
        const QImage shot = frameChangedAt(window, QPoint(50, 30), Qt::black);
        QCOMPARE(QColor(shot.pixel(50, 30)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(50, 70)), QColor(Qt::blue));
        QCOMPARE(QColor(shot.pixel(30, 45)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(70, 55)), QColor(Qt::blue));
    }

    // Three bands of one mesh folded onto the same place, the first nearest:
    // with the depth test the first band drawn is the one seen where all
    // three overlap, although the other two are drawn over it later.
    void foldedMeshShowsItsNearestPart()
    {
        if (softwareScene())
            QSKIP("OpenGL is not available to the scene graph here; the item only warns");
        QQuickWindow window;
        QScopedPointer<QObject> holder;
        QQuickItem *item = place(window, Qt::black,
            "Item { anchors.fill: parent\n"
            "  Rectangle { x: 10; y: 10; width: 80; height: 80; color: '#808080' }\n"
            "  ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; meshResolution: Qt.size(3, 1)\n"
            "    vertexShader: 'uniform highp mat4 qt_ModelViewProjectionMatrix;"
            " attribute highp vec4 qt_Vertex; attribute highp vec2 qt_MultiTexCoord0;"
            " varying highp float band;"
            " void main(void) { highp float f = qt_MultiTexCoord0.s * 3.0;"
            "   highp float x = f <= 1.0 ? f : (f <= 2.0 ? 2.0 - f : f - 2.0);"
            "   band = qt_MultiTexCoord0.s;"
            "   highp vec4 p = qt_ModelViewProjectionMatrix * vec4(x * 60.0, qt_Vertex.y, 0.0, 1.0);"
            "   p.z = (0.8 - 1.6 * qt_MultiTexCoord0.s) * p.w; gl_Position = p; }'\n"
            "    fragmentShader: 'varying highp float band; void main(void) {"
            "   gl_FragColor = band < 0.3333 ? vec4(1.0, 0.0, 0.0, 1.0)"
            "     : (band < 0.6667 ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0)); }' }\n"
            "  Rectangle { x: 0; y: 0; width: 15; height: 15; color: '#ffff00' }\n"
            "}", holder);
        QVERIFY(item);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("the scene graph does not draw through OpenGL here");
        const QImage shot = frameChangedAt(window, QPoint(50, 50), QColor(0x80, 0x80, 0x80));
        QCOMPARE(QColor(shot.pixel(50, 50)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(30, 70)), QColor(Qt::red));
        // The items around it keep their own order and depth.
        QCOMPARE(QColor(shot.pixel(15, 50)), QColor(0x80, 0x80, 0x80));
        QCOMPARE(QColor(shot.pixel(5, 5)), QColor(Qt::yellow));
        QCOMPARE(QColor(shot.pixel(95, 95)), QColor(Qt::black));
    }

    // Nothing shows a capture without OpenGL: the hidden source stays drawn.
    void hiddenSourceShowsWithoutOpenGL()
    {
        QQuickWindow window;
        QScopedPointer<QObject> holder;
        QQuickItem *item = place(window, Qt::white,
            "Item { anchors.fill: parent\n"
            "  Rectangle { id: red; width: 40; height: 40; color: '#ff0000' }\n"
            "  ShaderEffectSource { id: src; sourceItem: red; hideSource: true }\n"
            "  ShaderEffectItem { x: 50; y: 50; width: 40; height: 40; property variant source: src }\n"
            "}", holder);
        QVERIFY(item);
        const bool software = window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL;
        if (software)
            QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem::paint - OpenGL not available");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (software) {
            QTRY_COMPARE_WITH_TIMEOUT(QColor(window.grabWindow().pixel(20, 20)), QColor(Qt::red), 10000);
            QCOMPARE(QColor(window.grabWindow().pixel(70, 70)), QColor(Qt::white));
        } else {
            // The effect item shows the capture and the source is hidden.
            QTRY_COMPARE_WITH_TIMEOUT(QColor(window.grabWindow().pixel(70, 70)), QColor(Qt::red), 10000);
            QCOMPARE(QColor(window.grabWindow().pixel(20, 20)), QColor(Qt::white));
        }
    }

    void stillSourceChangesOnlyOnGrab()
    {
        QQuickWindow window;
        window.setColor(Qt::red);
        window.resize(100, 100);
        QScopedPointer<QObject> obj(create(
            "Item { anchors.fill: parent\n"
            "  Rectangle { id: pane; objectName: 'pane'; width: 30; height: 30; color: '#00ff00' }\n"
            "  ShaderEffectSource { id: src; objectName: 'src'; sourceItem: pane; live: false;"
            " hideSource: true }\n"
            "  ShaderEffectItem { x: 20; y: 20; width: 60; height: 60; property variant source: src }\n"
            "}"));
        auto *item = qobject_cast<QQuickItem *>(obj.data());
        QVERIFY(item);
        item->setParentItem(window.contentItem());
        if (softwareScene())
            QSKIP("OpenGL is not available to the scene graph here; the item only warns");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(QColor(window.grabWindow().pixel(50, 50)), QColor(Qt::green), 10000);
        item->findChild<QQuickItem *>(QStringLiteral("pane"))->setProperty("color", QColor(Qt::blue));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(QColor(window.grabWindow().pixel(50, 50)), QColor(Qt::green));
        QMetaObject::invokeMethod(item->findChild<QObject *>(QStringLiteral("src")), "grab");
        QTRY_COMPARE_WITH_TIMEOUT(QColor(window.grabWindow().pixel(50, 50)), QColor(Qt::blue), 10000);
    }

    void badProgramDrawsNothing()
    {
        QQuickWindow window;
        window.setColor(Qt::red);
        window.resize(100, 100);
        QScopedPointer<QObject> obj(create(
            "ShaderEffectItem { width: 100; height: 100; property variant source\n"
            "  fragmentShader: 'void main(void) { this is not glsl }' }"));
        auto *item = qobject_cast<QQuickItem *>(obj.data());
        QVERIFY(item);
        item->setParentItem(window.contentItem());
        if (softwareScene())
            QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem::paint - OpenGL not available");
        else
            QTest::ignoreMessage(QtWarningMsg, "ShaderEffectItem: Shader compilation failed:");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(!(shot = window.grabWindow()).isNull(), 10000);
        QCOMPARE(QColor(shot.pixel(50, 50)), QColor(Qt::red));
    }
};

QTEST_MAIN(ShaderEffectTest)
#include "tst_shadereffect.moc"
