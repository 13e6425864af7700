#include "tests/support/ScriptedMessages.h"

namespace lumeno::test {

MessageButton ScriptedMessages::show(const MessageRequest& request)
{
    m_shown << request;
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return request.defaultButton;
}

QString ScriptedMessages::chooseOpenFile(const QString&, const QString&, const QString&)
{
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QString ScriptedMessages::chooseSaveFile(const QString&, const QString&, const QString&)
{
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

} // namespace lumeno::test
