/*
 * Seals the application role's password into a registry settings file and opens it again, using
 * libsodium's secretbox and a key held in a separate file. WriteApplicationRoleSecret makes the
 * key, stores it, then stores the sealed value; DecryptApplicationRole reads both back. The two
 * sides must resolve the same key file, which depends on the path of the settings file. Opening
 * problems give an empty text, while writing problems raise a ComError. The class also looks up
 * whether the current operator is an administrator, for which setADODB must have been called.
 */
#include "host/StandInAubrin.h"

#include "host/StandInHost.h"
#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

const QString kRolePath = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Pelmark Electronics\\Aubrin\\Client\\ApplicationRole");
const QString kKeyFileSetting = QStringLiteral("Tessivar/ApplicationRoleKeyFile");

// sodium_init answers 0 the first time, 1 when already initialised and -1 on failure, so repeated
// calls count as ready.
bool sodiumReady() { return sodium_init() >= 0; }

[[noreturn]] void fail(const QString& text)
{
    throw platform::ComError(platform::errnum::AutomationException, text, QStringLiteral("Aubrin"));
}

} // namespace

QByteArray ReadKeyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Any permission bit for group or others rules the file out: 0640 leaves 0040 after the mask
    // and is refused, 0600 leaves 0.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qWarning("The key file %s may be read by others; it is not used", native.constData());
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray encoded = file.readAll().trimmed();
    QByteArray key = QByteArray::fromBase64(encoded, QByteArray::AbortOnBase64DecodingErrors);
    sodium_memzero(encoded.data(), size_t(encoded.size()));
    // A decoding error gives an empty array, so this one length check rejects both garbled text
    // and a key that is not 32 bytes long.
    if (key.size() != crypto_secretbox_KEYBYTES) return {};
    return key;
}

void WriteKeyFile(const QString& keyPath, const unsigned char* key, size_t size)
{
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    // Created for its owner only; an existing file is narrowed before the new key goes in.
    const QByteArray native = QFile::encodeName(keyPath);
    // The mode given to open applies only when the file is created, hence the fchmod below for one
    // that already exists.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
    if (fd < 0) fail(QStringLiteral("The key file %1 cannot be written.").arg(keyPath));
    QByteArray encoded = QByteArray(reinterpret_cast<const char*>(key), int(size)).toBase64() + '\n';
    // The && order matters: nothing is written unless the permissions were set. A 32-byte key
    // becomes 44 base64 characters plus a newline, so a write of fewer than 45 bytes counts as
    // failure.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::write(fd, encoded.constData(), size_t(encoded.size())) == encoded.size();
    ::close(fd);
    sodium_memzero(encoded.data(), size_t(encoded.size()));
    if (!ok) fail(QStringLiteral("The key file %1 cannot be written.").arg(keyPath));
}

// With /data/client.ini and the suffix ".key", a setting of "keys/role.key" gives
// /data/keys/role.key, an absolute setting is used as it stands, and a missing or empty one gives
// /data/client.key. Only the last extension is dropped, so site.client.ini leads to
// site.client.key.
QString NamedKeyFile(const QString& registryFile, const QString& setting, const QString& suffix)
{
    if (QFileInfo::exists(registryFile)) {
        QSettings settings(registryFile, QSettings::IniFormat);
        const QString named = settings.value(setting).toString();
        if (!named.isEmpty())
            return QFileInfo(named).isAbsolute() ? named : QFileInfo(registryFile).absoluteDir().filePath(named);
    }
    const QFileInfo info(registryFile);
    return info.absoluteDir().filePath(info.completeBaseName() + suffix);
}

QString ApplicationRoleKeyFile(const QString& registryFile)
{
    return NamedKeyFile(registryFile, kKeyFileSetting, QStringLiteral(".key"));
}

QString StandInAubrin::DecryptApplicationRole(const QString& value)
{
    if (!sodiumReady() || value.isEmpty()) return {};
    const QByteArray sealed = QByteArray::fromBase64(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // At least a 24-byte nonce and a 16-byte authentication tag must be present; without this
    // check the length subtractions below would go wrong. For a 32-character ASCII password the
    // sealed data is 72 bytes, cipherLength is 48 and plain is 32.
    if (sealed.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) return {};
    // The key belongs to the current settings file, not to the origin of the value passed in, so a
    // caller with another file must switch Registry::settingsFile() first.
    QByteArray key = ReadKeyFile(ApplicationRoleKeyFile(Registry::settingsFile()));
    if (key.isEmpty()) return {};

    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
    const auto cipherLength = size_t(sealed.size()) - crypto_secretbox_NONCEBYTES;
    QByteArray plain(int(cipherLength - crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // The tag is verified before anything is decrypted; a wrong key or altered data gives a
    // nonzero result and so an empty password.
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherLength, nonce,
                                              reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    if (rc != 0) return {};
    QString password = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return password;
}

// Raises an error without a connection, but answers false when there is no current host or the
// operator has no row in HostOperators.
bool StandInAubrin::IsCurrentOperatorAdminitratorsMember()
{
    if (!connection_) fail(QStringLiteral("ADODB is not set."));
    StandInHost* host = StandInHost::current();
    if (!host) return false;
    auto rs = connection_->Execute(QStringLiteral("select IsAdministrator from HostOperators where OperatorId = ?"),
                                   {host->OperatorId()});
    return !rs.EOF_() && rs.Fields(0).toInt() != 0;
}

QString GenerateRolePassword()
{
    if (!sodiumReady()) fail(QStringLiteral("The cryptography library cannot start."));
    unsigned char raw[24];
    randombytes_buf(raw, sizeof raw);
    // 24 random bytes encode to exactly 32 characters without padding; the macro adds room for the
    // terminating zero that fromLatin1 relies on.
    char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    QString password = QString::fromLatin1(text);
    sodium_memzero(text, sizeof text);
    return password;
}

// Every call replaces the key, so a value sealed earlier with the same key file can no longer be
// opened.
void WriteApplicationRoleSecret(const QString& registryFile, const QString& password)
{
    if (!sodiumReady()) fail(QStringLiteral("The cryptography library cannot start."));
    QDir().mkpath(QFileInfo(registryFile).absolutePath());
    const QString keyPath = ApplicationRoleKeyFile(registryFile);

    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    try {
        // The key is stored before the value, so a failure here leaves the registry value
        // untouched; the local copy is wiped on this path too.
        WriteKeyFile(keyPath, key, sizeof key);
    } catch (...) {
        sodium_memzero(key, sizeof key);
        throw;
    }

    QByteArray plain = password.toUtf8();
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // The nonce is random for each sealing and is stored openly in front of the ciphertext,
    // because opening needs the same one.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          size_t(plain.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(plain.data(), size_t(plain.size()));

    QSettings settings(registryFile, QSettings::IniFormat);
    settings.setValue(Registry::settingsKey(kRolePath), QString::fromLatin1(sealed.toBase64()));
    // sync forces the write now, so that status can report a failure before the function returns.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        fail(QStringLiteral("The registry file %1 cannot be written.").arg(registryFile));
}

} // namespace host
