#pragma once
// The password cipher of earlier versions: single DES in ECB mode under a fixed key text, upper-case hex.
// Since the security adaptations it only serves to accept passwords stored by earlier versions.
//
// Byte encoding: every character of the plain text and of the key text is one UTF-16 code unit
// and contributes its low 8 bits as one byte, exactly as earlier versions did, so that stored values
// stay valid. Characters U+0000..U+00FF therefore travel as Latin-1; any other character (all
// Chinese text) loses its high byte, so DecryptPassword cannot give Chinese text back: it gives
// the Latin-1 characters of the low bytes. Enciphering is deterministic, so checking a typed
// Chinese password against its stored cipher text (encipher and compare, as the login does)
// still works; PasswordHash does that, and new passwords are Argon2id hashes over UTF-8, where
// Chinese passwords round-trip exactly.

#include "kernel/crypto/CipherError.h"

#include <QString>
#include <QStringView>

namespace lumeno::crypto {

// The key text earlier versions used everywhere. Not a secret: it is only there to read values
// they stored.
inline constexpr QStringView PasswordKeyText = u"WQMTRZ";

// The key text in effect: the setting LUMENO_PASSWORD_KEY_TEXT (an environment variable, for
// sites whose earlier installation was built with another key), else PasswordKeyText.
QString passwordKeyText();

class PasswordCipher {
public:
    // Plain text to upper-case hex (16 digits per started block of 8 characters; empty for an
    // empty text). Throws CipherError "Error: the last char is NULL char." when a non-empty plain
    // text ends with U+0000 (the padding could not be told apart from it).
    static QString EncryptPassword(QStringView plain, QStringView key = PasswordKeyText);

    // Hex text (either case) back to plain text: a trailing odd digit and an incomplete last block
    // are ignored, trailing U+0000 characters removed. Throws CipherError on a non-hex digit.
    static QString DecryptPassword(QStringView hex, QStringView key = PasswordKeyText);
};

} // namespace lumeno::crypto
