/*
 * Keeps one list of DicOperator rows of a single type, operators or roles, together with the
 * rights tree of the current row, and switches between browsing and editing. While browsing,
 * setCurrent loads the rights of the chosen row. add, edit and remove ask noAuthority first and
 * refuse when it reports true. save writes the list and the rights in one transaction and leaves
 * edit mode only when that succeeds. cancel drops pending changes and reloads the rights of the
 * row left current.
 */
#include "kernel/authority/OperatorManager.h"

#include "kernel/authority/OperatorUse.h"
#include "kernel/crypto/PasswordHash.h"
#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"

namespace lumeno::authority {

using namespace lumeno::db;

OperatorManager::OperatorManager(
    Database& db, Messages& messages, std::function<bool(const QString&)> noAuthority, Kind kind, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_kind(kind)
    , m_list(db)
    , m_rights(db)
{
    // The type chosen by the manager's kind filters the list, so an operators manager never shows
    // roles and a roles manager never shows operators.
    m_list.setQuery(QStringLiteral("SELECT * FROM DicOperator WHERE OperatorType = ? ORDER BY OperatorCode"), {type()});
    m_list.setBaseTable(QStringLiteral("DicOperator"));
    m_list.setPacketRecords(0);
}

QString OperatorManager::type() const
{
    return m_kind == Kind::Operator ? QStringLiteral("操作员") : QStringLiteral("角色");
}

void OperatorManager::open()
{
    // The rights tree is built once, on the first open.
    if (!m_rights.isBuilt())
        m_rights.build();
    m_list.open();
    setEditing(false);
    // Resetting m_current first keeps setCurrent(0) from being taken as no change, so it loads row
    // 0's rights.
    m_current = -1;
    setCurrent(m_list.recordCount() > 0 ? 0 : -1);
}

void OperatorManager::setEditing(bool on)
{
    m_editing = on;
    m_rights.setEditable(on);
    Q_EMIT stateChanged();
}

QString OperatorManager::currentCode() const
{
    if (m_current < 0 || m_current >= m_list.recordCount())
        return {};
    return m_list.value(m_current, QStringLiteral("OperatorCode")).toString();
}

void OperatorManager::setCurrent(int row)
{
    // Refused while editing so the edited row stays current, and an equal row does nothing. A row
    // out of range gives an empty code, which clears every right instead of loading any.
    if (m_editing || row == m_current)
        return;
    m_current = row;
    const QString code = currentCode();
    if (code.isEmpty())
        m_rights.setAll(false);
    else
        m_rights.load(code);
    Q_EMIT stateChanged();
}

bool OperatorManager::add()
{
    if (m_editing || m_noAuthority(newCode()))
        return false;
    // The new row is appended as enabled and of this manager's type, and it becomes current
    // directly, bypassing setCurrent, so no rights are loaded and all of them start unchecked.
    m_current = m_list.appendRecord({{QStringLiteral("OperatorEnabled"), true}, {QStringLiteral("OperatorType"), type()}});
    m_new = true;
    m_rights.setEditable(true);
    m_rights.setAll(false);
    setEditing(true);
    return true;
}

bool OperatorManager::edit()
{
    if (m_editing || m_current < 0 || m_noAuthority(editCode()))
        return false;
    m_new = false;
    setEditing(true);
    return true;
}

void OperatorManager::selectAll(bool on)
{
    if (m_editing)
        m_rights.setAll(on);
}

bool OperatorManager::save(const QString& newPassword, bool clearPassword)
{
    if (!m_editing || m_current < 0)
        return false;
    // The trimmed code is checked and used as the rights key, while the row itself keeps the
    // values as typed.
    const QString code = m_list.value(m_current, QStringLiteral("OperatorCode")).toString().trimmed();
    const QString name = m_list.value(m_current, QStringLiteral("OperatorName")).toString().trimmed();
    if (code.isEmpty() || name.isEmpty()) {
        m_messages.information(m_kind == Kind::Operator ? QStringLiteral("请填写操作员编号和操作员名称！")
                                                        : QStringLiteral("请填写角色编号和角色名称！"));
        return false;
    }
    // A new password is stored as its hash, clearPassword blanks it, and with neither the stored
    // value is kept. Roles never touch the password column.
    if (m_kind == Kind::Operator && !newPassword.isEmpty())
        m_list.setValue(m_current, QStringLiteral("OperatorPassWord"), crypto::PasswordHash::hash(newPassword));
    else if (m_kind == Kind::Operator && clearPassword)
        m_list.setValue(m_current, QStringLiteral("OperatorPassWord"), QString());
    try {
        // commit is reached only when both applyUpdates and the rights save succeed.
        Transaction tx(m_db);
        m_list.applyUpdates();
        m_rights.save(code);
        tx.commit();
    } catch (const DbError& e) {
        // The typed row stays as it is, in the edit state, so nothing is lost.
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    m_new = false;
    setEditing(false);
    m_messages.information(m_kind == Kind::Operator ? QStringLiteral("恭喜您，系统成功保存操作员及其权限！")
                                                    : QStringLiteral("恭喜您，系统成功保存角色及其权限！"));
    return true;
}

void OperatorManager::cancel()
{
    if (!m_editing)
        return;
    m_list.cancelUpdates();
    m_new = false;
    setEditing(false);
    // If cancelling leaves the list shorter, m_current is pulled back. For example, an added row
    // at index 3 with 3 rows left becomes index 2.
    if (m_current >= m_list.recordCount())
        m_current = m_list.recordCount() - 1;
    const int row = m_current;
    // -2 matches no row, not even -1, so the setCurrent that follows always reloads the rights and
    // discards unsaved ticks.
    m_current = -2;
    setCurrent(row);
}

bool OperatorManager::remove()
{
    if (m_editing || m_current < 0 || m_noAuthority(deleteCode()))
        return false;
    const QString question = m_kind == Kind::Operator ? QStringLiteral("删除操作不可恢复，您确定要删除当前操作员吗？")
                                                      : QStringLiteral("删除操作不可恢复，您确定要删除当前角色吗？");
    if (!m_messages.question(question))
        return false;
    const QString code = currentCode();
    // The delete helper reports whether the code is still in use. In that case its message is
    // shown and the list is not refreshed.
    const OperatorUse use = m_kind == Kind::Operator ? deleteOperator(m_db, code) : deleteRole(m_db, code);
    if (use.inUse) {
        m_messages.information(use.message);
        return false;
    }
    const int row = m_current;
    m_list.refresh();
    m_current = -2;
    // After the refresh the same index stays current, pulled back to the last row. Deleting row 2
    // of 3 makes index 1 current, and an emptied list gives -1.
    setCurrent(std::min(row, m_list.recordCount() - 1));
    return true;
}

} // namespace lumeno::authority
