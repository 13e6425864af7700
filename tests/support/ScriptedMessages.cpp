/*
 * Answers the message service from queues that a test fills: each box is recorded and takes the
 * next scripted button, and each file chooser takes the next scripted path and filter pair.
 */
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
    if (m_files.isEmpty())
        return {};
    // The filter is discarded here but still taken, so the filter list stays paired with the path
    // list that answerFile fills in step.
    m_filters.takeFirst();
    return m_files.takeFirst();
}

QString ScriptedMessages::chooseSaveFile(const QString&, const QString&, const QString&, QString* selectedFilter)
{
    if (m_files.isEmpty())
        return {};
    const QString filter = m_filters.takeFirst();
    if (selectedFilter)
        *selectedFilter = filter;
    return m_files.takeFirst();
}

} // namespace lumeno::test
