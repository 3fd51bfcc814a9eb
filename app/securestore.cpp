#include "securestore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;

bool readAll(int fd, unsigned char *buf, size_t len)
{
    size_t got = 0;
    while (got < len) {
        const ssize_t n = ::read(fd, buf + got, len - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    // The file must hold the key and nothing more.
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0;
}

bool writeAll(int fd, const unsigned char *buf, size_t len)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, buf + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

SecureStore::SecureStore(QObject *parent)
    : QObject(parent)
{
    if (sodium_init() < 0)
        qWarning("SecureStore: libsodium could not be initialised");
}

QString SecureStore::prefix()
{
    return QStringLiteral("zks1:");
}

QString SecureStore::keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/zorvikphone/password.key");
}

bool SecureStore::loadKey(unsigned char *key, bool create) const
{
    const QByteArray path = QFile::encodeName(keyFilePath());
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st;
        const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid() && readAll(fd, key, kKeyBytes);
        if (ok && (st.st_mode & 077))
            ::fchmod(fd, 0600);
        ::close(fd);
        if (ok)
            return true;
        if (!create)
            return false;
        // A damaged key can open nothing any more; a fresh one lets the
        // next save work again.
        ::unlink(path.constData());
    } else if (!create) {
        return false;
    }

    QDir().mkpath(QFileInfo(keyFilePath()).absolutePath());
    QFile::setPermissions(QFileInfo(keyFilePath()).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray tmp = path + ".tmp";
    ::unlink(tmp.constData());
    fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qWarning("SecureStore: cannot create the key file");
        return false;
    }
    randombytes_buf(key, kKeyBytes);
    const bool written = writeAll(fd, key, kKeyBytes) && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails if another process made the key first; then use theirs.
    const bool linked = written && ::link(tmp.constData(), path.constData()) == 0;
    ::unlink(tmp.constData());
    if (linked)
        return true;
    return loadKey(key, false);
}

QString SecureStore::protect(const QString &plain) const
{
    if (plain.isEmpty())
        return QString();
    unsigned char key[kKeyBytes];
    if (!loadKey(key, true)) {
        sodium_memzero(key, sizeof key);
        return QString();
    }
    QByteArray msg = plain.toUtf8();
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + msg.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(msg.constData()),
                          size_t(msg.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(msg.data(), size_t(msg.size()));
    return prefix() + QString::fromLatin1(out.toBase64());
}

bool SecureStore::isProtected(const QString &stored) const
{
    return stored.startsWith(prefix());
}

QString SecureStore::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(prefix().size()).toLatin1());
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (box.size() < overhead)
        return QString();
    unsigned char key[kKeyBytes];
    if (!loadKey(key, false)) {
        sodium_memzero(key, sizeof key);
        return QString();
    }
    QByteArray plain(box.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
        size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return QString();
    // With its length: a password may hold a NUL, where the plain overload would stop.
    const QString out = QString::fromUtf8(plain.constData(), plain.size());
    sodium_memzero(plain.data(), size_t(plain.size()));
    return out;
}

void SecureStore::registerQmlType()
{
    qmlRegisterSingletonType<SecureStore>("ZkNative", 1, 0, "SecureStore",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new SecureStore; });
}
