#include "shell/GuardedApplication.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"

#include <QDebug>

namespace lumeno::shell {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const db::DbError& e) {
        report(e.message());
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    }
    return false;
}

void GuardedApplication::report(const QString& text)
{
    qWarning().noquote() << "command failed:" << text;
    // A failure while the box of an earlier one is up goes to the warning channel only.
    if (!m_messages || m_reporting)
        return;
    m_reporting = true;
    m_messages->error(QStringLiteral("操作未能完成：") + text);
    m_reporting = false;
}

} // namespace lumeno::shell
