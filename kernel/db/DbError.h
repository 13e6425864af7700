#pragma once
// Database failures travel as exceptions from the data layer up to the command that started
// the work; the command reports them through the message service and leaves its form as it was.

#include <QString>
#include <stdexcept>

namespace lumeno::db {

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& statement = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_statement(statement)
    {
    }

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

} // namespace lumeno::db
