#pragma once
// The type tree editor of one DicType group: the tree, the code and name of the chosen node,
// new sibling and new child with their code rules, edit, save and delete of leaves.

#include "kernel/config/TypeTree.h"

#include <QObject>
#include <QStringList>

namespace lumeno {
class Messages;
}
namespace lumeno::db {
class Database;
}

namespace lumeno::masters {

// The code a new node gets under `prefix` (empty for the top level): the highest two-digit
// step among `codes` of length prefix + 2 that start with the prefix, plus one, or prefix +
// "01" when there is none. `full` is set (and the code left empty) when that step is 99.
struct CodeProposal {
    QString code;
    bool full = false;
};
CodeProposal ProposeTypeCode(const QStringList& codes, const QString& prefix);

class TypeEditor : public QObject {
    Q_OBJECT
public:
    enum class Mode { None, New, Edit };

    TypeEditor(db::Database& db, Messages& messages, QString group, QObject* parent = nullptr);

    QString group() const { return m_group; }
    QString caption() const { return m_group + QStringLiteral("类别管理"); }

    // Reads the tree and selects its first node (none when the group is empty).
    void open();
    const QList<config::TypeNode>& nodes() const { return m_nodes; }
    int current() const { return m_current; }
    // Chooses a node and shows its code and name; a pending new or edit is dropped.
    void setCurrent(int node);
    int nodeOf(const QString& code) const;

    bool isEditing() const { return m_mode != Mode::None; }
    Mode mode() const { return m_mode; }
    QString code() const { return m_code; }
    QString name() const { return m_name; }
    void setName(const QString& name);

    bool newSibling(); // "新建 &N", "新增同级节点"
    bool newChild(); // "新增下级节点"
    bool edit(); // "编辑 &E"
    bool save(); // "保存 &S"
    void cancel();
    bool remove(); // "删除 &D"
    // "选择 &C": shows the chosen node's position in the tree; false when there is none.
    bool select();

Q_SIGNALS:
    void stateChanged();

private:
    void reload(const QString& selectCode, int fallback);
    void showCurrent();
    QStringList groupCodes() const;
    void startNew(const CodeProposal& proposal);

    db::Database& m_db;
    Messages& m_messages;
    QString m_group;
    QList<config::TypeNode> m_nodes;
    int m_current = -1;
    Mode m_mode = Mode::None;
    QString m_code;
    QString m_name;
};

} // namespace lumeno::masters
