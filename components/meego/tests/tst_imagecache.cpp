// The shared image cache with real ".sci" and PNG files, a second process
// on the same segment, a full cache, and the border decorator in QML.
#include "borderimagedecorator.h"
#include "imageprovidercache.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml>
#include <QtTest>

class TestImageCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void layout();
    void sciFiles_data();
    void sciFiles();
    void plainPngIsReadOnce();
    void themedPrefixIsRelativeToWorkingDirectory();
    void secondProcessSeesImages();
    void fullCacheRefuses();
    void decorator();

private:
    void writePng(const QString &base, const QSize &size = QSize(8, 8));
    void writeText(const QString &path, const QByteArray &text);

    QTemporaryDir dir;
    QString oldCwd;
};

void TestImageCache::initTestCase()
{
    QVERIFY(dir.isValid());
    // Segments are named after a file in the temporary directory; a private
    // one keeps parallel runs apart.
    QVERIFY(QDir(dir.path()).mkpath("tmp"));
    qputenv("TMPDIR", (dir.path() + "/tmp").toLocal8Bit());
    QVERIFY(ImageProviderCache::instance()->isAttached());
    oldCwd = QDir::currentPath();
    qmlRegisterType<BorderImageDecorator>("MeeGo.Components", 0, 1, "ThemeImageBorder");
}

void TestImageCache::cleanupTestCase()
{
    QDir::setCurrent(oldCwd);
}

void TestImageCache::writePng(const QString &base, const QSize &size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::green);
    QVERIFY(img.save(base + ".png"));
}

void TestImageCache::writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

void TestImageCache::layout()
{
    const ImageCacheHeader h = ImageProviderCache::instance()->header();
    QCOMPARE(h.processCount, 1);
    QCOMPARE(h.imageCapacity, 512);
    QCOMPARE(h.imageTableOffset, 56);
    QCOMPARE(h.pixmapTableOffset, 56 + 512 * 1060);
    QCOMPARE(h.dataAreaStart, 1089592);
    QCOMPARE(h.dataAreaStart2, 1089592);
}

void TestImageCache::sciFiles_data()
{
    QTest::addColumn<QByteArray>("sci");
    QTest::addColumn<QList<int>>("borders"); // top, bottom, left, right
    const QByteArray full = "border.left: 4\nborder.right: 4\nborder.top: 6\nborder.bottom: 6\n";
    QTest::newRow("complete") << full + "source: frame.png\n" << QList<int>{6, 6, 4, 4};
    QTest::newRow("comments, blanks, later key wins")
        << "# frame\n\n  border.left : 9 \n" + full + "border.top: 7\nsource: a.png\n"
        << QList<int>{7, 6, 4, 4};
    QTest::newRow("no bottom") << QByteArray("border.left: 4\nborder.right: 4\nborder.top: 6\n"
                                             "source: frame.png\n")
                               << QList<int>{0, 0, 0, 0};
    QTest::newRow("line without colon") << full + "source frame.png\n" << QList<int>{0, 0, 0, 0};
    QTest::newRow("two colons") << full + "source: c:frame.png\n" << QList<int>{0, 0, 0, 0};
    QTest::newRow("no image named") << full + "source: frame\n" << QList<int>{0, 0, 0, 0};
}

void TestImageCache::sciFiles()
{
    QFETCH(QByteArray, sci);
    QFETCH(QList<int>, borders);
    static int n = 0;
    const QString id = dir.path() + QStringLiteral("/sci%1").arg(++n);
    writeText(id + ".sci", sci);
    writePng(id);
    const bool found = borders != QList<int>{0, 0, 0, 0};
    if (!found)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Image \"%1\" does not exist").arg(id)));
    ImageProviderCache *cache = ImageProviderCache::instance();
    const int before = cache->header().imageCount;
    int t = 0, b = 0, l = 0, r = 0;
    cache->requestBorders(id, t, b, l, r);
    QCOMPARE((QList<int>{t, b, l, r}), borders);
    QCOMPARE(cache->header().imageCount, before + (found ? 1 : 0));
}

void TestImageCache::plainPngIsReadOnce()
{
    const QString id = dir.path() + "/plain";
    writePng(id, QSize(5, 3));
    ImageProviderCache *cache = ImageProviderCache::instance();
    int t = -1, b = -1, l = -1, r = -1;
    cache->requestBorders(id, t, b, l, r);
    QCOMPARE((QList<int>{t, b, l, r}), (QList<int>{0, 0, 0, 0}));
    const int count = cache->header().imageCount;
    // From now on the segment answers; the file is not needed any more.
    QVERIFY(QFile::remove(id + ".png"));
    t = b = l = r = -1;
    cache->requestBorders(id, t, b, l, r);
    QCOMPARE(t, 0);
    QCOMPARE(cache->header().imageCount, count);
    const QImage img = cache->loadImage(id);
    QCOMPARE(img.size(), QSize(5, 3));
    QCOMPARE(img.pixelColor(2, 1), QColor(Qt::green));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image \".*/nothing\" does not exist"));
    QVERIFY(cache->loadImage(dir.path() + "/nothing").isNull());
}

void TestImageCache::themedPrefixIsRelativeToWorkingDirectory()
{
    QVERIFY(QDir(dir.path()).mkpath("theme"));
    QVERIFY(QDir::setCurrent(dir.path() + "/theme"));
    writeText("button.sci", "border.left: 1\nborder.right: 2\nborder.top: 3\nborder.bottom: 4\n"
                            "source: button.png\n");
    writePng("button");
    int t = 0, b = 0, l = 0, r = 0;
    ImageProviderCache::instance()->requestBorders("image://themedimage/button", t, b, l, r);
    QCOMPARE((QList<int>{t, b, l, r}), (QList<int>{3, 4, 1, 2}));
    t = b = l = r = 0;
    ImageProviderCache::instance()->requestBorders("image://meegotheme/button", t, b, l, r);
    QCOMPARE(t, 3);
}

void TestImageCache::secondProcessSeesImages()
{
    const QString id = dir.path() + "/shared";
    writeText(id + ".sci", "border.left: 11\nborder.right: 12\nborder.top: 13\n"
                           "border.bottom: 14\nsource: shared.png\n");
    writePng(id);
    int t = 0, b = 0, l = 0, r = 0;
    ImageProviderCache::instance()->requestBorders(id, t, b, l, r);
    QCOMPARE(t, 13);
    const int images = ImageProviderCache::instance()->header().imageCount;
    QVERIFY(QFile::remove(id + ".png")); // the helper can only find it in the segment

    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/tst_meego_imagecache_helper", {id});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
             QStringLiteral("attached=1 processes=2 images=%1/%1 borders=13,14,11,12").arg(images));
}

void TestImageCache::fullCacheRefuses()
{
    ImageProviderCache small(QStringLiteral("tst-small-cache"), 4, 2);
    QVERIFY(small.isAttached());
    QImage dot(2, 2, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    for (int i = 0; i < 4; ++i)
        small.addImage(QStringLiteral("dot%1").arg(i), dot, ImageCacheEntry());
    QCOMPARE(small.header().imageCount, 4);
    QTest::ignoreMessage(QtWarningMsg, "the imageProvider cache is full ");
    small.addImage("dot4", dot, ImageCacheEntry());
    QCOMPARE(small.header().imageCount, 4);

    ImageProviderCache roomy(QStringLiteral("tst-roomy-cache"), 4, 1);
    QVERIFY(roomy.isAttached());
    // Noise does not compress, so its data cannot fit in what is left.
    QImage noise(512, 512, QImage::Format_ARGB32);
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y)
        rng->fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
    QTest::ignoreMessage(QtWarningMsg, "the imageProvider cache is full ");
    roomy.addImage("noise", noise, ImageCacheEntry());
    QCOMPARE(roomy.header().imageCount, 0);
    roomy.addImage("dot", dot, ImageCacheEntry());
    QCOMPARE(roomy.header().imageCount, 1);
}

void TestImageCache::decorator()
{
    QVERIFY(QDir::setCurrent(dir.path() + "/theme"));
    writeText("card.sci", "border.left: 5\nborder.right: 6\nborder.top: 7\nborder.bottom: 8\n"
                          "source: card.png\n");
    writePng("card");
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData("import QtQuick 2.15; import MeeGo.Components 0.1\n"
              "Item { property url source: 'image://themedimage/button'\n"
              "  property alias deco: d\n"
              "  Item { id: other; objectName: 'other'; property url source }\n"
              "  ThemeImageBorder { id: d } }",
              QUrl());
    QScopedPointer<QObject> root(c.create());
    QVERIFY2(root, qPrintable(c.errorString()));
    auto *deco = root->property("deco").value<BorderImageDecorator *>();
    QVERIFY(deco);
    // Without a target it reads its parent's source.
    QCOMPARE((QList<int>{deco->borderTop(), deco->borderBottom(), deco->borderLeft(),
                         deco->borderRight()}),
             (QList<int>{3, 4, 1, 2}));

    QSignalSpy border(deco, &BorderImageDecorator::borderChanged);
    QSignalSpy target(deco, &BorderImageDecorator::targetChanged);
    auto *other = root->findChild<QQuickItem *>("other");
    deco->setTarget(other);
    QCOMPARE(target.count(), 1);
    QVERIFY(border.count() >= 1);
    // A new target alone keeps the source read before.
    QCOMPARE(deco->borderTop(), 3);
    // The source is read from the target when it changes.
    other->setProperty("source", QUrl("image://themedimage/card"));
    QCOMPARE(deco->borderTop(), 7);
    QCOMPARE(deco->borderRight(), 6);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image \"missing\" does not exist"));
    other->setProperty("source", QUrl("image://themedimage/missing"));
    QCOMPARE(deco->borderTop(), 0);
}

QTEST_MAIN(TestImageCache)
#include "tst_imagecache.moc"
