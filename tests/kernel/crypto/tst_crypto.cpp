// The password cipher of earlier versions (edge cases, known vectors, round trips, and every block
// against OpenSSL's DES as an independent implementation) and the Argon2id password storage.

#include "kernel/crypto/Des.h"
#include "kernel/crypto/PasswordCipher.h"
#include "kernel/crypto/PasswordHash.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <functional>

#include <sodium.h>

using namespace lumeno::crypto;

namespace {

// A text whose characters have the given codes (bytes 0..255 become U+0000..U+00FF).
QString latin1(const QByteArray& bytes)
{
    QString s;
    for (char c : bytes)
        s.append(QChar(char16_t(std::uint8_t(c))));
    return s;
}

// Lets a row give key or text bytes above 0x7F or below 0x20 as single characters: "c601" gives
// U+00C6 U+0001.
QString fromHex(const char* hex)
{
    return latin1(QByteArray::fromHex(hex));
}

// The bytes the cipher enciphers: the low byte of each character, U+0000 up to a whole block.
QByteArray paddedLowBytes(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF));
    // Zero bytes are added up to a multiple of 8, so "abc" becomes 3 bytes plus 5 zeros. Empty
    // text stays empty, since 0 % 8 is 0.
    while (bytes.size() % 8 != 0)
        bytes.append('\0');
    return bytes;
}

// Builds the 8 key bytes from the low byte of each of the first eight characters, with zero bytes
// for the rest: "Admin" gives 41 64 6D 69 6E 00 00 00.
QByteArray keyBytes(const QString& key)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < 8; ++i)
        bytes.append(i < key.size() ? char(key[i].unicode() & 0xFF) : '\0');
    return bytes;
}

// bounded() excludes its upper bound, so the +1 lets maxCode itself occur.
QString randomText(QRandomGenerator& rng, qsizetype length, char16_t maxCode)
{
    QString s;
    for (qsizetype i = 0; i < length; ++i)
        s.append(QChar(char16_t(rng.bounded(int(maxCode) + 1))));
    if (!s.isEmpty() && s.back() == QChar(u'\0'))
        s.back() = QChar(u'x'); // the one text the cipher refuses
    return s;
}

// Returns the CipherError's message, or an empty string when f throws nothing. Other exceptions
// pass through.
QString cipherErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CipherError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestCrypto : public QObject {
    Q_OBJECT
private:
    // Full path of the openssl program, or empty when it is not on the PATH. matchesOpenSsl skips
    // in that case.
    QString m_openssl;

    // DES-ECB without padding by the openssl command line (the legacy provider holds DES).
    QByteArray opensslEcb(const QByteArray& key, const QByteArray& data, bool decrypt = false)
    {
        QProcess p;
        // ECB needs no IV, so only the key is passed, as 16 hex digits.
        p.start(m_openssl,
            {QStringLiteral("enc"), decrypt ? QStringLiteral("-d") : QStringLiteral("-e"), QStringLiteral("-des-ecb"),
                QStringLiteral("-nopad"), QStringLiteral("-provider"), QStringLiteral("legacy"), QStringLiteral("-provider"),
                QStringLiteral("default"), QStringLiteral("-K"), QString::fromLatin1(key.toHex())});
        // An empty result marks any failure; matchesOpenSsl fails on empty output.
        if (!p.waitForStarted())
            return {};
        p.write(data);
        // Closing stdin tells openssl the input has ended, so it can finish and exit.
        p.closeWriteChannel();
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning().noquote() << "openssl failed:" << p.readAllStandardError();
            return {};
        }
        return p.readAllStandardOutput();
    }

private Q_SLOTS:
    void initTestCase() { m_openssl = QStandardPaths::findExecutable(QStringLiteral("openssl")); }

    void keyTextConstant() { QCOMPARE(PasswordKeyText, QStringView(u"WQMTRZ")); }

    // --- the DES block cipher against published known answers ---

    void desKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // The textbook worked example (key schedule and rounds published step by step).
        QTest::newRow("133457799BBCDFF1") << QByteArray("133457799BBCDFF1") << QByteArray("0123456789ABCDEF")
                                          << QByteArray("85E813540F0AB405");
        // FIPS 81 ECB example, "Now is the time for all ".
        QTest::newRow("FIPS 81 block 1") << QByteArray("0123456789ABCDEF") << QByteArray("4E6F772069732074")
                                         << QByteArray("3FA40E8A984D4815");
        QTest::newRow("all-zero result") << QByteArray("0E329232EA6D0D73") << QByteArray("8787878787878787")
                                         << QByteArray("0000000000000000");
        // NIST SP 800-17 variable plaintext, first entry (key 0101..01: every key bit zero).
        QTest::newRow("SP 800-17 VPT 1") << QByteArray("0101010101010101") << QByteArray("8000000000000000")
                                         << QByteArray("95F8A5E5DD31D900");
        // NIST SP 800-17 variable key, first entry.
        QTest::newRow("SP 800-17 VKT 1") << QByteArray("8001010101010101") << QByteArray("0000000000000000")
                                         << QByteArray("95A8D72813DAA94D");
    }

    void desKnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // The hex key is turned into the 8-byte array the Des constructor takes.
        const Des des([&] {
            std::array<std::uint8_t, 8> k{};
            const QByteArray raw = QByteArray::fromHex(key);
            for (std::size_t i = 0; i < 8; ++i)
                k[i] = std::uint8_t(raw[qsizetype(i)]);
            return k;
        }());
        // The hex text is read as one 64-bit number, its first byte being the most significant.
        const std::uint64_t p = plain.toULongLong(nullptr, 16);
        const std::uint64_t c = cipher.toULongLong(nullptr, 16);
        // Both directions are checked, so decryptBlock must undo encryptBlock for the same key.
        QCOMPARE(des.encryptBlock(p), c);
        QCOMPARE(des.decryptBlock(c), p);
    }

    // --- EncryptPassword: edge cases and vectors ---

    void encryptTable_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hex");
        const QString k = PasswordKeyText.toString();
        // Vectors under "WQMTRZ" (key bytes 57 51 4D 54 52 5A 00 00) checked with
        // `openssl enc -des-ecb -nopad -provider legacy -provider default -K 57514D54525A0000`.
        QTest::newRow("empty text, empty cipher text") << QString() << k << QString();
        QTest::newRow("abc (one padded block)") << QStringLiteral("abc") << k << QStringLiteral("27005BF89C5EDD9A");
        QTest::newRow("Admin") << QStringLiteral("Admin") << k << QStringLiteral("A2685D2E08C73E56");
        QTest::newRow("exactly 8: one block, no padding")
            << QStringLiteral("12345678") << k << QStringLiteral("D5610A9B69CFF18D");
        // In ECB the first block of 123456789 matches the 8-character case. The ninth character
        // adds a second block of 16 more hex digits.
        QTest::newRow("9: two blocks") << QStringLiteral("123456789") << k << QStringLiteral("D5610A9B69CFF18D8E2D42C6008FA787");
        QTest::newRow("password") << QStringLiteral("password") << k << QStringLiteral("72322694C02534F1");
        QTest::newRow("Latin-1 café: é is byte E9") << QStringLiteral("café") << k << QStringLiteral("CF577A0794240158");
        // 密 U+5BC6 and 码 U+7801 contribute C6 and 01.
        QTest::newRow("Chinese 密码: low bytes C6 01") << QStringLiteral("密码") << k << QStringLiteral("A86BCB148DA82055");
        // U+4EC6 and U+5BC6 share the low byte C6, so both texts encipher alike.
        QTest::newRow("仆码 (U+4EC6): same low bytes") << QStringLiteral("仆码") << k << QStringLiteral("A86BCB148DA82055");
        QTest::newRow("Æ U+0001: same bytes") << fromHex("c601") << k << QStringLiteral("A86BCB148DA82055");
        // A U+0000 that is not the last character is enciphered as a zero byte with no error.
        QTest::newRow("U+0000 inside the text")
            << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") << k << QStringLiteral("7DF2E9EFA61D0D63");
        // Key preparation: short key padded with U+0000, characters past the eighth ignored,
        // only the low byte of each key character, parity bits not checked.
        QTest::newRow("other key text Admin")
            << QStringLiteral("abc") << QStringLiteral("Admin") << QStringLiteral("4405E0B627B5222A");
        QTest::newRow("key text with 2 explicit U+0000")
            << QStringLiteral("abc") << k + QChar(u'\0') + QChar(u'\0') << QStringLiteral("27005BF89C5EDD9A");
        QTest::newRow("key past the 8th char ignored")
            << QStringLiteral("123456789") << k + QChar(u'\0') + QChar(u'\0') + QStringLiteral("extra")
            << QStringLiteral("D5610A9B69CFF18D8E2D42C6008FA787");
        QTest::newRow("key parity bits ignored")
            << QStringLiteral("abc") << fromHex("56504c55535b0101") << QStringLiteral("27005BF89C5EDD9A");
        // U+0157 and U+5151 have the low bytes 57 and 51, the same as the first two default key
        // characters, so the result equals the "abc" row.
        QTest::newRow("key chars: low byte only")
            << QStringLiteral("abc") << QString(QChar(u'\u0157')) + QChar(u'\u5151') + QStringLiteral("MTRZ")
            << QStringLiteral("27005BF89C5EDD9A");
        // FIPS 81's ECB example through the text interface: key bytes as characters U+0001..U+00EF.
        QTest::newRow("FIPS 81 Now is the time for all")
            << QStringLiteral("Now is the time for all ") << fromHex("0123456789abcdef")
            << QStringLiteral("3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53");
        QTest::newRow("textbook vector") << fromHex("0123456789abcdef") << fromHex("133457799bbcdff1")
                                         << QStringLiteral("85E813540F0AB405");
        // Each byte is written as two digits, so a zero result gives sixteen 0s, not one.
        QTest::newRow("hex digits below 16 get a leading 0")
            << fromHex("8787878787878787") << fromHex("0e329232ea6d0d73") << QStringLiteral("0000000000000000");
    }

    void encryptTable()
    {
        QFETCH(QString, plain);
        QFETCH(QString, key);
        QFETCH(QString, hex);
        const QString got = PasswordCipher::EncryptPassword(plain, key);
        QCOMPARE(got, hex);
        // Each started 8-character block gives 16 hex digits: 9 characters give (9 + 7) / 8 * 16 =
        // 32.
        QCOMPARE(got.size(), (plain.size() + 7) / 8 * 16);
        // The hex digits must be upper case.
        QCOMPARE(got, got.toUpper());
    }

    void lastCharNullIsAnError_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("only U+0000") << QString(QChar(u'\0'));
        QTest::newRow("abc U+0000") << QStringLiteral("abc") + QChar(u'\0');
        QTest::newRow("8 chars, last U+0000") << QStringLiteral("1234567") + QChar(u'\0');
        // Nine characters place the U+0000 alone in the second block. The check is on the text's
        // last character, wherever the block boundary falls.
        QTest::newRow("9 chars, last U+0000") << QStringLiteral("12345678") + QChar(u'\0');
    }

    void lastCharNullIsAnError()
    {
        QFETCH(QString, plain);
        QCOMPARE(cipherErrorOf([&] { PasswordCipher::EncryptPassword(plain, PasswordKeyText); }),
            QStringLiteral("Error: the last char is NULL char."));
        // The overload with the default key refuses too. The exception must be a
        // std::runtime_error, as CipherError is caught as one here.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PasswordCipher::EncryptPassword(plain));
    }

    // A character whose high byte is not zero ends in U+0100..: not "NULL" for the check,
    // even though its low byte is 0; it enciphers like U+0000 padding would.
    void lastCharWithZeroLowByteIsNotNull()
    {
        const QString plain = QStringLiteral("abc") + QChar(u'\u4E00');
        // U+4E00 has low byte 00, so this equals "abc" with its padding, as in the encryptTable
        // row.
        QCOMPARE(PasswordCipher::EncryptPassword(plain), QStringLiteral("27005BF89C5EDD9A"));
    }

    // --- DecryptPassword ---

    void decryptTable_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("plain");
        const QString k = PasswordKeyText.toString();
        QTest::newRow("empty stored value: empty password") << QString() << k << QString();
        QTest::newRow("abc, padding stripped") << QStringLiteral("27005BF89C5EDD9A") << k << QStringLiteral("abc");
        // Hex digits are read in either case.
        QTest::newRow("lower-case hex") << QStringLiteral("27c068a4c80d831f") << k << QStringLiteral("abc");
        QTest::newRow("mixed-case hex") << QStringLiteral("27c068A4C80d831F") << k << QStringLiteral("abc");
        QTest::newRow("exactly 8") << QStringLiteral("D5610A9B69CFF18D") << k << QStringLiteral("12345678");
        QTest::newRow("9") << QStringLiteral("D5610A9B69CFF18D8E2D42C6008FA787") << k << QStringLiteral("123456789");
        QTest::newRow("Chinese gives the Latin-1 of the low bytes") << QStringLiteral("A86BCB148DA82055") << k << fromHex("c601");
        QTest::newRow("U+0000 inside kept") << QStringLiteral("7DF2E9EFA61D0D63") << k
                                            << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
        // The single 17th digit is not a whole byte and is dropped.
        QTest::newRow("trailing single digit ignored") << QStringLiteral("27005BF89C5EDD9A7") << k << QStringLiteral("abc");
        // The 6 digits after the first block are less than a block and are dropped.
        QTest::newRow("incomplete last block ignored") << QStringLiteral("27005BF89C5EDD9AD5610A") << k << QStringLiteral("abc");
        // 10 digits make no whole block, so the result is empty.
        QTest::newRow("shorter than a block: nothing") << QStringLiteral("27C068A4C8") << k << QString();
        QTest::newRow("FIPS 81") << QStringLiteral("3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53")
                                 << fromHex("0123456789abcdef") << QStringLiteral("Now is the time for all ");
        QTest::newRow("0000000000000000") << QStringLiteral("0000000000000000") << fromHex("0e329232ea6d0d73")
                                          << fromHex("8787878787878787");
    }

    void decryptTable()
    {
        QFETCH(QString, hex);
        QFETCH(QString, key);
        QFETCH(QString, plain);
        QCOMPARE(PasswordCipher::DecryptPassword(hex, key), plain);
    }

    void paddingBlockOfZerosDecryptsToEmpty()
    {
        // A stored block that deciphers to eight zero bytes: every U+0000 is stripped.
        const Des des({0x57, 0x51, 0x4D, 0x54, 0x52, 0x5A, 0, 0});
        const std::uint64_t zeroBlock = des.encryptBlock(std::uint64_t(0));
        // QString::number writes lower case without leading zeros, so the value is padded to 16
        // digits; decryption accepts lower case.
        const QString hex = QString::number(zeroBlock, 16).rightJustified(16, u'0');
        QCOMPARE(PasswordCipher::DecryptPassword(hex), QString());
    }

    void invalidHexIsAnError_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::newRow("G") << QStringLiteral("GG");
        QTest::newRow("blank inside") << QStringLiteral("27C068A4 80D831F");
        QTest::newRow("0x prefix") << QStringLiteral("0x27005BF89C5EDD9A");
        QTest::newRow("full-width digit") << QStringLiteral("２７C068A4C80D831F");
        // Unlike a single trailing character, a whole pair after the last full block is still
        // checked as hex.
        QTest::newRow("bad pair in an incomplete block") << QStringLiteral("27N674Y0C43B823ENZ");
    }

    void invalidHexIsAnError()
    {
        QFETCH(QString, hex);
        QVERIFY(!cipherErrorOf([&] { PasswordCipher::DecryptPassword(hex); }).isEmpty());
    }

    void trailingOddCharacterIsIgnoredUnchecked()
    {
        // Only pairs are read, so a single trailing character is never looked at.
        QCOMPARE(PasswordCipher::DecryptPassword(QStringLiteral("27N674Y0C43B823EN")), QStringLiteral("abc"));
    }

    // --- round trips ---

    void roundTrips()
    {
        // A fixed seed makes the 500 cases the same on every run.
        QRandomGenerator rng(20240601);
        for (int n = 0; n < 500; ++n) {
            // Texts of 0 to 40 Latin-1 characters come back exactly. randomText keeps the last
            // character from being U+0000, which decryption would strip as padding.
            const QString plain = randomText(rng, rng.bounded(0, 41), u'\u00FF');
            // Keys of 0 to 11 characters cover both zero-padded keys and keys cut at eight.
            const QString key = randomText(rng, rng.bounded(0, 12), u'\u00FF');
            const QString hex = PasswordCipher::EncryptPassword(plain, key);
            QCOMPARE(hex.size(), (plain.size() + 7) / 8 * 16);
            QCOMPARE(PasswordCipher::DecryptPassword(hex, key), plain);
        }
    }

    void chineseRoundTripIsLossyByDesign()
    {
        // Characters outside Latin-1 keep only their low byte: the cipher text of a
        // Chinese password checks that password, but deciphering cannot give the Chinese back.
        const QString plain = QStringLiteral("我的密码");
        const QString hex = PasswordCipher::EncryptPassword(plain);
        // The same text gives the same cipher text again, as nothing random goes into it.
        QCOMPARE(hex, PasswordCipher::EncryptPassword(QStringLiteral("我的密码")));
        QString lowBytes;
        for (QChar c : plain)
            lowBytes.append(QChar(char16_t(c.unicode() & 0xFF)));
        QCOMPARE(PasswordCipher::DecryptPassword(hex), lowBytes);
        // The legacy cipher text still checks as the original Chinese password.
        QVERIFY(PasswordHash::verify(hex, plain));
    }

    // --- every block against OpenSSL's DES ---

    void matchesOpenSsl()
    {
        if (m_openssl.isEmpty())
            QSKIP("openssl is not installed: the independent DES check needs it");

        struct Case {
            QString plain;
            QString key;
        };
        // A long Chinese text spans many blocks, and the last case has a key longer than eight
        // characters.
        QList<Case> cases = {
            {QStringLiteral("abc"), PasswordKeyText.toString()},
            {QStringLiteral("12345678"), PasswordKeyText.toString()},
            {QStringLiteral("123456789"), PasswordKeyText.toString()},
            {QStringLiteral("我的密码是很长的一句话，一共有二十多个字符。"), PasswordKeyText.toString()},
            {QStringLiteral("Admin"), QStringLiteral("a much longer key text")},
        };
        QRandomGenerator rng(7);
        for (int n = 0; n < 12; ++n)
            cases.append({randomText(rng, rng.bounded(1, 50), n % 2 ? u'\u00FF' : u'\uFFFF'), randomText(rng, 8, u'\u00FF')});

        for (const Case& c : cases) {
            const QString ours = PasswordCipher::EncryptPassword(c.plain, c.key);
            const QByteArray theirs = opensslEcb(keyBytes(c.key), paddedLowBytes(c.plain));
            QVERIFY2(!theirs.isEmpty(), "openssl enc -des-ecb with the legacy provider gave no output");
            // Two hex digits per byte, so our string is twice as long as openssl's output.
            QCOMPARE(ours.size(), theirs.size() * 2);
            // Each 8-byte block is compared to its own 16 digits, so a failure names the block
            // that differs.
            for (qsizetype b = 0; b * 8 < theirs.size(); ++b)
                QCOMPARE(ours.mid(b * 16, 16), QString::fromLatin1(theirs.mid(b * 8, 8).toHex().toUpper()));
            // OpenSSL deciphers our cipher text to the padded bytes, and so do we (less the padding).
            const QByteArray back = opensslEcb(keyBytes(c.key), QByteArray::fromHex(ours.toLatin1()), true);
            QCOMPARE(back, paddedLowBytes(c.plain));
            QCOMPARE(PasswordCipher::DecryptPassword(ours, c.key),
                latin1(back).remove(QRegularExpression(QStringLiteral("\\x{0}+$"))));
        }
    }

    // --- Argon2id storage ---

    void hashAndVerify()
    {
        const QString stored = PasswordHash::hash(QStringLiteral("s3cret!"));
        // The stored form is a libsodium-style string with the algorithm in its prefix and no
        // plain password in it.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("s3cret")));
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(!PasswordHash::isLegacyCipherText(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("s3cret!")));
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("s3cret")));
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("S3cret!")));
        QVERIFY(!PasswordHash::verify(stored, QString()));
        // A hash just made is not marked for upgrade.
        QVERIFY(!PasswordHash::needsUpgrade(stored));
        // A fresh salt every time.
        QVERIFY(PasswordHash::hash(QStringLiteral("s3cret!")) != stored);
    }

    void chinesePasswordHash()
    {
        const QString stored = PasswordHash::hash(QStringLiteral("密码"));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("密码")));
        // Same low bytes, so the same old cipher text, but a different password for the hash.
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("仆码")));
        QVERIFY(!PasswordHash::verify(stored, fromHex("c601")));
        QVERIFY(!PasswordHash::needsUpgrade(stored));
    }

    void emptyPassword()
    {
        // An empty password is stored as an empty string, and only an empty password verifies
        // against it.
        QCOMPARE(PasswordHash::hash(QString()), QString());
        QVERIFY(PasswordHash::verify(QString(), QString()));
        QVERIFY(PasswordHash::verify(QString(), QStringLiteral("")));
        QVERIFY(!PasswordHash::verify(QString(), QStringLiteral("x")));
        QVERIFY(!PasswordHash::needsUpgrade(QString()));
        // An empty password against a real hash or an old cipher text is refused.
        QVERIFY(!PasswordHash::verify(QStringLiteral("27005BF89C5EDD9A"), QString()));
    }

    void oldCipherTextAcceptedAndFlagged_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("plain");
        QTest::newRow("abc") << QStringLiteral("27005BF89C5EDD9A") << QStringLiteral("abc");
        QTest::newRow("Admin") << QStringLiteral("A2685D2E08C73E56") << QStringLiteral("Admin");
        QTest::newRow("9 chars") << QStringLiteral("D5610A9B69CFF18D8E2D42C6008FA787") << QStringLiteral("123456789");
        QTest::newRow("Chinese") << QStringLiteral("A86BCB148DA82055") << QStringLiteral("密码");
        QTest::newRow("lower-case digits") << QStringLiteral("27c068a4c80d831f") << QStringLiteral("abc");
    }

    void oldCipherTextAcceptedAndFlagged()
    {
        QFETCH(QString, stored);
        QFETCH(QString, plain);
        QVERIFY(PasswordHash::isLegacyCipherText(stored));
        QVERIFY(PasswordHash::verify(stored, plain));
        QVERIFY(!PasswordHash::verify(stored, plain + QStringLiteral("x")));
        // A password one character short must fail too. For the Chinese row this drops a whole
        // character, not a byte.
        QVERIFY(!PasswordHash::verify(stored, plain.left(plain.size() - 1)));
        QVERIFY(!PasswordHash::verify(stored, plain + QChar(u'\0'))); // no cipher text at all
        // A legacy cipher text that verifies is marked for upgrade.
        QVERIFY(PasswordHash::needsUpgrade(stored));

        // What login then does: store a fresh hash, which is no longer flagged.
        const QString upgraded = PasswordHash::hash(plain);
        QVERIFY(PasswordHash::verify(upgraded, plain));
        QVERIFY(!PasswordHash::needsUpgrade(upgraded));
    }

    void keyTextFromTheSetting()
    {
        const QString other = PasswordCipher::EncryptPassword(u"abc", u"OTHERK");
        QVERIFY(!PasswordHash::verify(other, QStringLiteral("abc")));
        // The environment variable replaces the key text used by verify while it is set.
        qputenv("LUMENO_PASSWORD_KEY_TEXT", "OTHERK");
        const bool withSetting = PasswordHash::verify(other, QStringLiteral("abc"));
        // Both results are kept before unsetting, so the variable is gone even when a QVERIFY
        // below fails and returns early.
        const bool defaultRefused = !PasswordHash::verify(QStringLiteral("27005BF89C5EDD9A"), QStringLiteral("abc"));
        qunsetenv("LUMENO_PASSWORD_KEY_TEXT");
        QVERIFY(withSetting);
        QVERIFY(defaultRefused);
        // With the variable unset, passwordKeyText gives the built-in constant again.
        QCOMPARE(passwordKeyText(), PasswordKeyText.toString());
    }

    void unknownValuesRefused_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("odd length") << QStringLiteral("27C068A4C80D831");
        // 18 digits are even but not whole blocks, so the value is not taken as a legacy cipher
        // text.
        QTest::newRow("not a multiple of 16") << QStringLiteral("27005BF89C5EDD9A00");
        QTest::newRow("not hex") << QStringLiteral("27C068A4C80D831G");
        QTest::newRow("plain text") << QStringLiteral("abc");
        // The argon2id prefix alone is not enough: a string libsodium cannot parse is refused.
        QTest::newRow("broken hash") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$garbage");
    }

    void unknownValuesRefused()
    {
        QFETCH(QString, stored);
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("abc")));
        // Passing the stored string as the password must also fail.
        QVERIFY(!PasswordHash::verify(stored, stored));
    }

    void outdatedHashFlagged()
    {
        // sodium_init returns 0, or 1 if already initialised, and -1 on failure.
        QVERIFY(sodium_init() >= 0);
        const QByteArray pw("s3cret!");
        // Large enough for any hash string crypto_pwhash_str writes, including its terminating
        // zero.
        char out[crypto_pwhash_STRBYTES];

        // Argon2id with stronger limits than interactive: valid, but not what we make now.
        QCOMPARE(crypto_pwhash_str(
                     out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, crypto_pwhash_MEMLIMIT_INTERACTIVE),
            0);
        QString stored = QString::fromLatin1(out);
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("s3cret!")));
        // A valid Argon2id hash with an ops limit other than the one PasswordHash::hash uses is
        // marked for upgrade.
        QVERIFY(PasswordHash::needsUpgrade(stored));

        // Argon2i: verifiable, but another algorithm.
        QCOMPARE(crypto_pwhash_str_alg(out, pw.constData(), pw.size(), crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE,
                     crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2I13),
            0);
        stored = QString::fromLatin1(out);
        QVERIFY(stored.startsWith(QStringLiteral("$argon2i$")));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("s3cret!")));
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("wrong")));
        // An Argon2i hash still verifies but is marked for upgrade because of its algorithm.
        QVERIFY(PasswordHash::needsUpgrade(stored));
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
