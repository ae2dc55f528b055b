/*
 * Turns keypad codes into a repeatable stored text and back. Both directions derive two keys from
 * the site secret: one makes a tag from the code, the other drives the cipher. The tag also serves
 * as the cipher's nonce and, on reading, as the check of the result. A changed secret makes every
 * text stored under the old one unreadable.
 */
#include "host/StandInKeypadCodes.h"

#include "host/StandInAubrin.h"
#include "platform/ComError.h"
#include "platform/registry/Registry.h"

#include <QFileInfo>
#include <sodium.h>

namespace host {

namespace {

constexpr int kTagBytes = 8;
constexpr int kMaxCodeBytes = 16;
const char kContext[crypto_kdf_CONTEXTBYTES + 1] = "TSKPCODE";

[[noreturn]] void fail(const QString& text)
{
    throw platform::ComError(platform::errnum::AutomationException, text, QStringLiteral("KeypadCodeConverter"));
}

// Holds the two derived keys for one conversion and wipes them at its end. Subkey numbers 1 and 2
// keep the keys different although they share master and context; changing a number or the context
// changes every stored form.
struct Keys {
    unsigned char tag[32];
    unsigned char cipher[crypto_stream_xchacha20_KEYBYTES];
    Keys()
    {
        // This call must come first, because it also initialises libsodium.
        QByteArray secret = KeypadCodeSecret();
        const auto* master = reinterpret_cast<const unsigned char*>(secret.constData());
        crypto_kdf_derive_from_key(tag, sizeof tag, 1, kContext, master);
        crypto_kdf_derive_from_key(cipher, sizeof cipher, 2, kContext, master);
        sodium_memzero(secret.data(), size_t(secret.size()));
    }
    ~Keys()
    {
        sodium_memzero(tag, sizeof tag);
        sodium_memzero(cipher, sizeof cipher);
    }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;
};

// The hash is made at the library's minimum of 16 bytes and cut to the first 8, since a shorter
// one cannot be requested.
QByteArray tagOf(const Keys& keys, const QByteArray& code)
{
    unsigned char hash[crypto_generichash_BYTES_MIN];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(code.constData()), size_t(code.size()),
                       keys.tag, sizeof keys.tag);
    return QByteArray(reinterpret_cast<const char*>(hash), kTagBytes);
}

// XOR with the same key stream undoes itself, so this one function enciphers and deciphers. The
// nonce has 24 bytes: the 8 of the tag, then 16 zeros.
QByteArray xorStream(const Keys& keys, const QByteArray& tag, const QByteArray& data)
{
    unsigned char nonce[crypto_stream_xchacha20_NONCEBYTES] = {};
    std::copy(tag.begin(), tag.end(), nonce);
    QByteArray out(data.size(), Qt::Uninitialized);
    crypto_stream_xchacha20_xor(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(data.constData()),
                                size_t(data.size()), nonce, keys.cipher);
    return out;
}

} // namespace

QByteArray KeypadCodeSecret()
{
    if (sodium_init() < 0) fail(QStringLiteral("The cryptography library cannot start."));
    const QString path = NamedKeyFile(Registry::settingsFile(), QStringLiteral("Tessivar/KeypadCodeKeyFile"),
                                      QStringLiteral(".keypad.key"));
    QByteArray key = ReadKeyFile(path);
    if (!key.isEmpty()) return key;
    // A key file that exists but yields no key raises an error instead of being replaced, as a
    // fresh key could not read the codes already stored.
    if (QFileInfo::exists(path)) fail(QStringLiteral("The keypad code key file %1 cannot be used.").arg(path));
    unsigned char fresh[32];
    randombytes_buf(fresh, sizeof fresh);
    key = QByteArray(reinterpret_cast<const char*>(fresh), sizeof fresh);
    // If the file cannot be written the error goes on to the caller, so no code is stored under a
    // key that was not saved. The local copy is wiped on both ways out.
    try {
        WriteKeyFile(path, fresh, sizeof fresh);
    } catch (...) {
        sodium_memzero(fresh, sizeof fresh);
        throw;
    }
    sodium_memzero(fresh, sizeof fresh);
    return key;
}

// Blanks around the code are dropped, so " 1234 " and "1234" are stored alike; an empty code stays
// empty. Four digits give 8 + 4 = 12 bytes, which is 16 characters of base64.
QString StandInKeypadCodeConverter::ToStored(const QString& code)
{
    const QByteArray typed = code.trimmed().toUtf8();
    if (typed.isEmpty()) return {};
    if (typed.size() > kMaxCodeBytes) fail(QStringLiteral("A keypad code has at most %1 characters.").arg(kMaxCodeBytes));
    Keys keys;
    const QByteArray tag = tagOf(keys, typed);
    return QString::fromLatin1((tag + xorStream(keys, tag, typed))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Text that does not decode, or whose tag does not fit, gives an empty result and no error.
// Trouble with the key file still raises one.
QString StandInKeypadCodeConverter::FromStored(const QString& stored)
{
    const QByteArray text = stored.trimmed().toLatin1();
    if (text.isEmpty()) return {};
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // At least one byte must follow the 8 of the tag, as ToStored makes no stored form for an
    // empty code.
    if (!decoded || decoded.decoded.size() <= kTagBytes) return {};
    Keys keys;
    const QByteArray tag = decoded.decoded.left(kTagBytes);
    const QByteArray code = xorStream(keys, tag, decoded.decoded.mid(kTagBytes));
    if (tagOf(keys, code) != tag) return {};   // not a stored form of this site
    return QString::fromUtf8(code);
}

} // namespace host
