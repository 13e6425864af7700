/*
 * Resolves command targets: tab factories by exact name, and actions by exact name or by their
 * "prefix:" entry when the target holds a colon. Also defines AppContext::db, which throws DbError
 * when no account set is open instead of dereferencing a null database.
 */
#include "shell/FormRegistry.h"

#include "kernel/db/DbError.h"
#include "shell/model/DataModule.h"

namespace lumeno::shell {

db::Database& AppContext::db() const
{
    if (!data.database())
        throw db::DbError(QStringLiteral("no account set is open"));
    return *data.database();
}

bool FormRegistry::has(const QString& target) const
{
    QString argument;
    // argument is only scratch space that action() requires.
    return !target.isEmpty() && (m_tabs.contains(target) || action(target, &argument));
}

const FormRegistry::TabFactory* FormRegistry::tab(const QString& target) const
{
    const auto it = m_tabs.constFind(target);
    return it == m_tabs.cend() ? nullptr : &*it;
}

const FormRegistry::Action* FormRegistry::action(const QString& target, QString* argument) const
{
    // An exact match wins over a prefix match and yields an empty argument.
    if (const auto it = m_actions.constFind(target); it != m_actions.cend()) {
        argument->clear();
        return &*it;
    }
    // Only the first colon splits the target: "report:a:b" looks up "report:" and passes "a:b".
    const int colon = int(target.indexOf(u':'));
    if (colon < 0)
        return nullptr;
    const auto it = m_actions.constFind(target.left(colon + 1));
    if (it == m_actions.cend())
        return nullptr;
    *argument = target.mid(colon + 1);
    return &*it;
}

} // namespace lumeno::shell
