// Key preparation, padding and hex text as stored values were made; the block cipher is Des.

#include "kernel/crypto/PasswordCipher.h"

#include "kernel/crypto/Des.h"

#include <array>

namespace lumeno::crypto {

namespace {

// Characters 1 to 8 of the key text, U+0000 for the missing ones, low 8 bits of each.
Des makeCipher(QStringView key)
{
    std::array<std::uint8_t, 8> bytes{};
    for (qsizetype i = 0; i < 8 && i < key.size(); ++i)
        bytes[std::size_t(i)] = std::uint8_t(key[i].unicode() & 0xFFU);
    return Des(bytes);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString PasswordCipher::EncryptPassword(QStringView plain, QStringView key)
{
    if (plain.isEmpty())
        return {};
    if (plain.back() == QChar(u'\0'))
        throw CipherError(QStringLiteral("Error: the last char is NULL char."));

    const Des des = makeCipher(key);
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    const qsizetype blocks = (plain.size() + 7) / 8;
    QString hex;
    hex.reserve(blocks * 16);
    for (qsizetype b = 0; b < blocks; ++b) {
        std::array<std::uint8_t, 8> block{}; // the padding U+0000 characters are the zero bytes
        for (qsizetype i = 0; i < 8 && b * 8 + i < plain.size(); ++i)
            block[std::size_t(i)] = std::uint8_t(plain[b * 8 + i].unicode() & 0xFFU);
        for (std::uint8_t byte : des.encryptBlock(block)) {
            hex.append(QChar(Digits[byte >> 4]));
            hex.append(QChar(Digits[byte & 0xFU]));
        }
    }
    return hex;
}

QString PasswordCipher::DecryptPassword(QStringView hex, QStringView key)
{
    // Every complete pair is read (and checked) first; only then are whole blocks deciphered.
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]);
        const int lo = hexValue(hex[i + 1]);
        // The message does not quote the text: it is derived from a password.
        if (hi < 0 || lo < 0)
            throw CipherError(QStringLiteral("Error: the cipher text has a character that is not a hex digit."));
        bytes.append(char(hi * 16 + lo));
    }

    const Des des = makeCipher(key);
    QString plain;
    plain.reserve(bytes.size());
    for (qsizetype b = 0; b + 8 <= bytes.size(); b += 8) {
        std::array<std::uint8_t, 8> block{};
        for (std::size_t i = 0; i < 8; ++i)
            block[i] = std::uint8_t(bytes[b + qsizetype(i)]);
        for (std::uint8_t byte : des.decryptBlock(block))
            plain.append(QChar(char16_t(byte)));
    }
    while (!plain.isEmpty() && plain.back() == QChar(u'\0'))
        plain.chop(1);
    return plain;
}

QString passwordKeyText()
{
    const QString set = qEnvironmentVariable("LUMENO_PASSWORD_KEY_TEXT");
    return set.isEmpty() ? PasswordKeyText.toString() : set;
}

} // namespace lumeno::crypto
