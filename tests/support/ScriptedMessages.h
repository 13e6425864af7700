#pragma once
// The message service for tests: records every box and answers from a script.

#include "kernel/session/Messages.h"

#include <QList>

namespace lumeno::test {

class ScriptedMessages : public Messages {
public:
    MessageButton show(const MessageRequest& request) override;

    // Answers for the next boxes, in order; a box without a scripted answer gets its default.
    void answer(MessageButton button) { m_answers << button; }

    const QList<MessageRequest>& shown() const { return m_shown; }
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }

private:
    QList<MessageRequest> m_shown;
    QList<MessageButton> m_answers;
};

} // namespace lumeno::test
