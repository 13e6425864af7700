#pragma once
// The message service for tests: records every box and answers from a script.

#include "kernel/session/Messages.h"

#include <QList>
#include <QStringList>

namespace lumeno::test {

class ScriptedMessages : public Messages {
public:
    MessageButton show(const MessageRequest& request) override;
    QString chooseOpenFile(const QString& title, const QString& folder, const QString& filter) override;
    QString chooseSaveFile(
        const QString& title, const QString& path, const QString& filter, QString* selectedFilter = nullptr) override;
    // Answers for the next file choosers, in order; none scripted means cancelled.
    void answerFile(const QString& path, const QString& filter = {})
    {
        m_files << path;
        m_filters << filter;
    }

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
    QStringList m_files;
    QStringList m_filters;
};

} // namespace lumeno::test
