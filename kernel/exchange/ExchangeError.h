#pragma once
// Failures of export and import that are not database errors: a file that cannot be written,
// a workbook that cannot be read. The message is the text a user is shown.

#include <QString>

#include <stdexcept>

namespace lumeno::exchange {

class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace lumeno::exchange
