#pragma once
// What the operator management tab does with one of its two pages (operators or roles): the
// list, the browse and edit states, new, edit, save with the rights tree, cancel and delete.

#include "kernel/authority/RightsTree.h"
#include "kernel/db/RecordSet.h"

#include <QObject>

#include <functional>

namespace lumeno {
class Messages;
}

namespace lumeno::authority {

class OperatorManager : public QObject {
    Q_OBJECT
public:
    enum class Kind { Operator, Role };

    // noAuthority: the logged check (true: refused, the denial already shown).
    OperatorManager(db::Database& db, Messages& messages, std::function<bool(const QString&)> noAuthority, Kind kind,
        QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString type() const; // "操作员" or "角色"
    db::RecordSet& list() { return m_list; }
    RightsTree& rights() { return m_rights; }

    void open();
    bool isEditing() const { return m_editing; }
    bool isNew() const { return m_new; }
    int current() const { return m_current; }
    // Moving to another record loads its rights (refused while editing).
    void setCurrent(int row);
    QString currentCode() const;

    bool add(); // "新建 &N"
    bool edit(); // "编辑 &E" and "选择 &K"
    void selectAll(bool on); // "全选" / "全否"
    // "保存 &S": the row and the holder's rights; a typed password replaces the stored one,
    // an empty field keeps it (stored passwords are never shown) unless `clearPassword` asks
    // for an empty password (an administrator resetting a forgotten one).
    bool save(const QString& newPassword = {}, bool clearPassword = false);
    void cancel(); // "取消 &U"
    bool remove(); // "删除 &D"

    // The authority codes of the page's buttons.
    QString newCode() const { return m_kind == Kind::Operator ? QStringLiteral("S01M03A01") : QStringLiteral("S01M03B01"); }
    QString editCode() const { return m_kind == Kind::Operator ? QStringLiteral("S01M03A02") : QStringLiteral("S01M03B02"); }
    QString deleteCode() const { return m_kind == Kind::Operator ? QStringLiteral("S01M03A03") : QStringLiteral("S01M03B03"); }

Q_SIGNALS:
    void stateChanged();

private:
    void setEditing(bool on);

    db::Database& m_db;
    Messages& m_messages;
    std::function<bool(const QString&)> m_noAuthority;
    Kind m_kind;
    db::RecordSet m_list;
    RightsTree m_rights;
    bool m_editing = false;
    bool m_new = false;
    int m_current = -1;
};

} // namespace lumeno::authority
