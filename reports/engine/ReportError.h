#pragma once
// Failures of the report engine: a template that cannot be read, an expression that cannot be
// parsed (with the position of the fault) and a value that cannot be computed.

#include <QString>

#include <stdexcept>

namespace lumeno::reports {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A fault in the text of an expression; position is the 0-based character offset in the text
// that was parsed (for a text object: in the object's whole text).
class ExpressionError : public ReportError {
public:
    ExpressionError(const QString& reason, int position, const QString& text = {})
        : ReportError(QStringLiteral("%1（第 %2 个字符）").arg(reason).arg(position + 1))
        , m_reason(reason)
        , m_position(position)
        , m_text(text)
    {
    }
    QString reason() const { return m_reason; }
    int position() const { return m_position; }
    QString text() const { return m_text; }

private:
    QString m_reason;
    int m_position;
    QString m_text;
};

} // namespace lumeno::reports
