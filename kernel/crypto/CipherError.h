#pragma once
// Failures of the password cipher ("Error: the last char is NULL char.", a bad hex digit) travel
// as exceptions to the command that started the work, which reports them as the default error.

#include <QString>
#include <stdexcept>

namespace lumeno::crypto {

class CipherError : public std::runtime_error {
public:
    explicit CipherError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) { }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace lumeno::crypto
