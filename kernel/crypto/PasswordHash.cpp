// libsodium's string API keeps algorithm, limits and salt in the stored value, so verify and
// needsUpgrade need nothing but the string.

#include "kernel/crypto/PasswordHash.h"

#include "kernel/crypto/PasswordCipher.h"

#include <sodium.h>

#include <stdexcept>

namespace lumeno::crypto {

static_assert(crypto_pwhash_ALG_DEFAULT == crypto_pwhash_ALG_ARGON2ID13, "crypto_pwhash_str must make Argon2id hashes");

namespace {

void ensureSodium()
{
    // A function-local static is initialised once, thread-safely; sodium_init() is also
    // idempotent (1 when already initialised).
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// Wipes the UTF-8 copy of a password when it goes out of scope.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) { }
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

} // namespace

bool PasswordHash::isLegacyCipherText(QStringView stored)
{
    if (stored.isEmpty() || stored.size() % 16 != 0)
        return false;
    for (QChar c : stored) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

bool PasswordHash::isHash(QStringView stored)
{
    return stored.startsWith(u"$argon2") && stored.size() < qsizetype(crypto_pwhash_STRBYTES);
}

QString PasswordHash::hash(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    ensureSodium();
    const SecretBytes password(plain);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(
            out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("Argon2id hashing failed (out of memory)");
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString& stored, const QString& plain)
{
    if (stored.isEmpty())
        return plain.isEmpty();

    if (isHash(stored)) {
        ensureSodium();
        const QByteArray str = stored.toLatin1(); // NUL-terminated, as libsodium reads it
        const SecretBytes password(plain);
        return crypto_pwhash_str_verify(str.constData(), password.data(), password.size()) == 0;
    }

    if (isLegacyCipherText(stored)) {
        if (plain.isEmpty())
            return false;
        QString typed;
        try {
            typed = PasswordCipher::EncryptPassword(plain, passwordKeyText());
        } catch (const CipherError&) {
            return false; // a typed text ending in U+0000 has no cipher text, so it matches nothing
        }
        const QString upper = stored.toUpper();
        ensureSodium();
        const bool same = typed.size() == upper.size()
            && sodium_memcmp(typed.constData(), upper.constData(), size_t(typed.size()) * sizeof(QChar)) == 0;
        // The cipher text is as good as the password (the key is public): wipe the copy.
        sodium_memzero(typed.data(), size_t(typed.size()) * sizeof(QChar));
        return same;
    }

    return false;
}

bool PasswordHash::needsUpgrade(const QString& stored)
{
    if (isLegacyCipherText(stored))
        return true;
    if (!isHash(stored))
        return false;
    ensureSodium();
    const QByteArray str = stored.toLatin1();
    // 1: other limits, -1: another algorithm (e.g. Argon2i) or an unreadable string.
    return crypto_pwhash_str_needs_rehash(str.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0;
}

} // namespace lumeno::crypto
