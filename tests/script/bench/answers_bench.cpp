// Cost of reading web answers with the script library's reader, on the same
// script engine the program runs it in. Not a test: it prints figures.
//
//   answers_bench [path to answers.js [largest size in MB]]
//
// For each size (0.1, 1 and 5 MB) it reads a phone book in strict JSON, the
// same phone book in the looser object notation, and a flat answer of many
// small records, and prints the best of three runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QRegularExpression>
#include <QString>

#include <cstdio>

namespace {

QString record(int i, bool loose)
{
    const QString name = QStringLiteral("Contact %1 \\u5f20").arg(i);
    if (loose)
        return QStringLiteral("{addresstype:1,memo:'export%1_96',department:'Group %2',name:'%3',"
                              "deviceType:1,e164:'1380%4',shorte164:'',nodeid:%5}")
            .arg(i % 40 + 1).arg(i % 7).arg(name).arg(i, 7, 10, QLatin1Char('0')).arg(1000 + i);
    return QStringLiteral("{\"addresstype\":1,\"memo\":\"export%1_96\",\"department\":\"Group %2\","
                          "\"name\":\"%3\",\"deviceType\":1,\"e164\":\"1380%4\",\"shorte164\":\"\","
                          "\"nodeid\":%5}")
        .arg(i % 40 + 1).arg(i % 7).arg(name).arg(i, 7, 10, QLatin1Char('0')).arg(1000 + i);
}

QString phoneBook(int bytes, bool loose)
{
    QString out = loose ? QStringLiteral("{records:[") : QStringLiteral("{\"records\":[");
    for (int i = 0; out.size() < bytes; ++i) {
        if (i)
            out += QLatin1Char(',');
        out += record(i, loose);
    }
    out += QStringLiteral("]}");
    return out;
}

// Many tiny values: the case where a per-token cost shows most.
QString smallRecords(int bytes)
{
    QString out = QStringLiteral("[");
    for (int i = 0; out.size() < bytes; ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QStringLiteral("{a:%1,b:'x'}").arg(i % 10);
    }
    out += QLatin1Char(']');
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(ZK_ANSWERS_JS);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    QString script = QString::fromUtf8(file.readAll());
    script.remove(QRegularExpression(QStringLiteral("^\\.pragma.*$"),
                                     QRegularExpression::MultilineOption));
    QJSEngine engine;
    const QJSValue loaded = engine.evaluate(script, path);
    if (loaded.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.toString()));
        return 1;
    }
    QJSValue parse = engine.globalObject().property(QStringLiteral("parseLiteral"));
    QJSValue count = engine.evaluate(QStringLiteral(
        "(function (v) { return v && v.records ? v.records.length : (v ? v.length : -1); })"));

    std::printf("%-28s %8s %10s %10s\n", "answer", "MB", "items", "best ms");
    const double largest = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 5.0;
    const double sizes[] = {0.1, 1.0, 5.0};
    const char *kinds[] = {"phone book, strict JSON", "phone book, loose notation",
                           "small records, loose"};
    for (int k = 0; k < 3; ++k) {
        for (double mb : sizes) {
            if (mb > largest)
                continue;
            const int bytes = int(mb * 1024 * 1024);
            const QString text = k == 0 ? phoneBook(bytes, false)
                               : k == 1 ? phoneBook(bytes, true)
                                        : smallRecords(bytes);
            qint64 best = -1;
            int items = -1;
            for (int run = 0; run < 3; ++run) {
                QElapsedTimer t;
                t.start();
                const QJSValue v = parse.call({QJSValue(text)});
                const qint64 ms = t.elapsed();
                items = count.call({v}).toInt();
                if (best < 0 || ms < best)
                    best = ms;
            }
            std::printf("%-28s %8.1f %10d %10lld\n", kinds[k], mb, items, best);
            std::fflush(stdout);
        }
    }
    return 0;
}
