#pragma once
// How operator passwords are stored: an Argon2id hash string from libsodium
// (interactive limits) over the UTF-8 bytes of the password; an empty value means "no password".
// A value stored by an earlier version (a DES cipher text) is still accepted, and
// flagged so that the login replaces it with a fresh hash. Nothing here logs a password.

#include <QString>
#include <QStringView>

namespace lumeno::crypto {

class PasswordHash {
public:
    // A fresh Argon2id hash string ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"); an empty plain
    // text gives an empty value. Throws std::runtime_error when libsodium cannot start or runs
    // out of memory.
    static QString hash(const QString& plain);

    // True when plain is the password of the stored value: an Argon2 hash string, an empty value
    // (only the empty password), or an old cipher text (hex, 16 digits per block), which is checked
    // the way earlier versions' login did: encipher the typed text under the key text and compare.
    // Anything else is refused.
    static bool verify(const QString& stored, const QString& plain);

    // True when the stored value should be replaced by hash(plain) after a successful verify:
    // an old cipher text, or a hash made with another algorithm or other limits.
    static bool needsUpgrade(const QString& stored);

    // A non-empty run of hex digits whose length is a multiple of 16, as EncryptPassword makes it
    // (lower-case digits too: earlier versions compared the text without regard to case).
    static bool isLegacyCipherText(QStringView stored);

    // An Argon2 hash string as libsodium writes it.
    static bool isHash(QStringView stored);
};

} // namespace lumeno::crypto
