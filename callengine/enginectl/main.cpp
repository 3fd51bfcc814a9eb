// enginectl: drives the real engine from standard input, one command a line,
// named after the Dialer façade's slots ("dial 123 2", "login alice pw 1 0",
// "app_restart 5060 -1 -1"), plus "sleep <ms>", "quit" and "devices" (the
// façade's device list, a "device <id> <inputs> <outputs> <name>" line
// each). Prints one line per CallManager signal ("invstateChanged 6") and
// "= <value>" for every slot that returns a value. Uses the null sound
// device, or with --sound-device the default sound device as the program
// does. With --tap <prefix> it writes what the null device plays:
// <prefix>.pcm (16 kHz, 16-bit, one frame per tick of the media clock) and
// <prefix>.ticks, one line per tick with the bit mask of the bridge slots 1
// to 31 then connected to the device. With --mic-tone <Hz> the null device
// captures a steady tone of that frequency, as a microphone would pick up a
// voice, so that a far end can tell what of the microphone reaches it.
#include "callmanager.h"
#include "managerproxy.h"
#include "qmldialer.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include "internal.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace
{

std::mutex g_outLock;

void writeLine(FILE *f, const QByteArray &line)
{
    std::lock_guard<std::mutex> lock(g_outLock);
    std::fwrite(line.constData(), 1, size_t(line.size()), f);
    std::fputc('\n', f);
    std::fflush(f);
}

QByteArray formatValue(int type, const void *data)
{
    switch (type) {
    case QMetaType::Bool:
        return *static_cast<const bool *>(data) ? "true" : "false";
    case QMetaType::QString:
        return static_cast<const QString *>(data)->toUtf8();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QStringList:
        return QVariant(type, data).toString().toUtf8();
    default:
        return QByteArray("0x") +
               QByteArray::number(quintptr(*static_cast<void *const *>(data)), 16);
    }
}

// Prints every signal of one object as "<name> <arguments>", on the thread
// that emits it.
class SignalPrinter : public QObject
{
public:
    SignalPrinter(QObject *source, bool withLog)
    {
        const QMetaObject *mo = source->metaObject();
        const int base = QObject::staticMetaObject.methodCount();
        for (int i = base; i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal)
                continue;
            const bool isLog = m.name() == "newLogMessage";
            if (isLog && !withLog)
                continue;
            QMetaObject::connect(source, i, this, base + m_signals.size(), Qt::DirectConnection);
            m_signals.push_back(m);
        }
    }

    int qt_metacall(QMetaObject::Call call, int id, void **args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < m_signals.size()) {
            const QMetaMethod &m = m_signals.at(id);
            QByteArray line = m.name();
            for (int p = 0; p < m.parameterCount(); ++p)
                line += ' ' + formatValue(m.parameterType(p), args[p + 1]);
            const bool isLog = m.name() == "newLogMessage";
            writeLine(isLog ? stderr : stdout, line);
        }
        return -1;
    }

private:
    QVector<QMetaMethod> m_signals;
};

class Driver : public QObject
{
public:
    Driver(QMLDialer *dialer) : m_dialer(dialer), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this]() { readInput(); });
    }

private:
    void readInput()
    {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            m_notifier.setEnabled(false);
            m_eof = true;
        } else {
            m_pending.append(buf, int(n));
            int nl;
            while ((nl = m_pending.indexOf('\n')) >= 0) {
                m_queue << QString::fromUtf8(m_pending.left(nl)).trimmed();
                m_pending.remove(0, nl + 1);
            }
        }
        runQueue();
    }

    void runQueue()
    {
        while (!m_sleeping && !m_queue.isEmpty()) {
            const QString line = m_queue.takeFirst();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                runCommand(line);
        }
        if (!m_sleeping && m_queue.isEmpty() && m_eof)
            finish();
    }

    void finish()
    {
        m_dialer->app_destroy();
        QCoreApplication::quit();
    }

    void runCommand(const QString &line)
    {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QByteArray name = words.takeFirst().toLatin1();
        if (name == "quit") {
            m_queue.clear();
            m_eof = true;
            return;
        }
        if (name == "sleep") {
            m_sleeping = true;
            QTimer::singleShot(words.value(0).toInt(), this, [this]() {
                m_sleeping = false;
                runQueue();
            });
            return;
        }
        if (name == "devices") {
            // The façade's list as the setup page reads it, after refreshDevices.
            const QList<AudioDeviceItem *> list = m_dialer->deviceList();
            for (const AudioDeviceItem *d : list)
                writeLine(stdout, QStringLiteral("device %1 %2 %3 %4")
                                      .arg(d->deviceId())
                                      .arg(d->inputCount())
                                      .arg(d->outputCount())
                                      .arg(d->name())
                                      .toUtf8());
            writeLine(stdout, "= " + QByteArray::number(list.size()));
            return;
        }
        const QMetaObject *mo = m_dialer->metaObject();
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Public ||
                m.name() != name || m.parameterCount() != words.size())
                continue;
            invoke(m, words);
            return;
        }
        writeLine(stdout, "error unknown command: " + line.toUtf8());
    }

    void invoke(const QMetaMethod &m, const QStringList &words)
    {
        QVariant values[10];
        QGenericArgument args[10];
        for (int p = 0; p < words.size() && p < 10; ++p) {
            const QString &w = words.at(p);
            QVariant v;
            switch (m.parameterType(p)) {
            case QMetaType::Bool:
                v = QVariant(w == QLatin1String("1") || w == QLatin1String("true"));
                break;
            case QMetaType::Int:
                v = QVariant(w.toInt());
                break;
            case QMetaType::Float:
                v = QVariant(w.toFloat());
                break;
            case QMetaType::QString:
                v = QVariant(w);
                break;
            default:
                writeLine(stdout, "error unsupported argument type");
                return;
            }
            values[p] = v;
            args[p] = QGenericArgument(v.typeName(), values[p].constData());
        }
        const int rtype = m.returnType();
        if (rtype == QMetaType::Void) {
            m.invoke(m_dialer, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4],
                     args[5], args[6], args[7], args[8], args[9]);
            return;
        }
        QVariant ret(rtype, nullptr);
        m.invoke(m_dialer, Qt::DirectConnection,
                 QGenericReturnArgument(QMetaType::typeName(rtype), ret.data()), args[0], args[1],
                 args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9]);
        writeLine(stdout, "= " + formatValue(rtype, ret.constData()));
    }

    QMLDialer *m_dialer;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
    QStringList m_queue;
    bool m_sleeping = false;
    bool m_eof = false;
};

// What the null sound device captures and plays, in media time, for tests
// that check what a user would have said and heard, and when.
void startTap(const QString &prefix, double micHz)
{
    FILE *pcm = nullptr, *ticks = nullptr;
    if (!prefix.isEmpty()) {
        pcm = std::fopen(QFile::encodeName(prefix + QStringLiteral(".pcm")).constData(), "wb");
        ticks = std::fopen(QFile::encodeName(prefix + QStringLiteral(".ticks")).constData(), "w");
        if (!pcm || !ticks) {
            std::fprintf(stderr, "enginectl: cannot write the tap files %s\n", qPrintable(prefix));
            std::exit(2);
        }
    }
    // The tone's phase runs on from tick to tick: a clean tone, no clicks.
    const double step = 2.0 * M_PI * micHz / sip::media::kBridgeRate;
    sip::media::snd_set_null_tap(
        [pcm, ticks, step, phase = 0.0](uint64_t tick, int64_t, const int16_t *spk,
                                        int16_t *mic) mutable {
            if (mic && step > 0) {
                for (unsigned i = 0; i < sip::media::kBridgeFrame; ++i) {
                    mic[i] = int16_t(8000 * std::sin(phase));
                    phase = std::fmod(phase + step, 2.0 * M_PI);
                }
            }
            if (!spk || !pcm)
                return;
            uint32_t mask = 0;
            for (int slot = 1; slot < 32; ++slot)
                if (sip::conf_is_connected(slot, 0))
                    mask |= 1u << slot;
            std::fwrite(spk, sizeof(int16_t), sip::media::kBridgeFrame, pcm);
            std::fflush(pcm);
            std::fprintf(ticks, "%llu %x\n", static_cast<unsigned long long>(tick), mask);
            std::fflush(ticks);
        });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool withLog = app.arguments().contains(QStringLiteral("--log"));

    CallManager::setUseNullSoundDevice(!app.arguments().contains(QStringLiteral("--sound-device")));
    const QStringList args = app.arguments();
    const int tapAt = args.indexOf(QStringLiteral("--tap"));
    const int toneAt = args.indexOf(QStringLiteral("--mic-tone"));
    const QString tapPrefix = tapAt > 0 ? args.value(tapAt + 1) : QString();
    const double micHz = toneAt > 0 ? args.value(toneAt + 1).toDouble() : 0.0;
    if (!tapPrefix.isEmpty() || micHz > 0)
        startTap(tapPrefix, micHz);
    ManagerProxy *proxy = ManagerProxy::instance();
    QMLDialer *dialer = QMLDialer::instance(&app);
    SignalPrinter printer(proxy->callManager(), withLog);
    Driver driver(dialer);

    const int rc = app.exec();
    delete proxy;
    return rc;
}
