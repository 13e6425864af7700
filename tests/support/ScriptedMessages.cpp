#include "tests/support/ScriptedMessages.h"

namespace lumeno::test {

MessageButton ScriptedMessages::show(const MessageRequest& request)
{
    m_shown << request;
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return request.defaultButton;
}

} // namespace lumeno::test
