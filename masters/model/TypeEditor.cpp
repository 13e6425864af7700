/*
 * Maintains the DicType category tree of one group, where a node's code is its parent's code
 * followed by two digits. The editor holds a snapshot of the tree, the index of the current node,
 * the code and name being shown, and a mode of None, New or Edit. newSibling, newChild and edit
 * enter a mode; save writes to DicType, then reload rebuilds the snapshot and selects the node by
 * code. Code lists for proposals, duplicate checks and child checks are read afresh from the
 * database instead of the snapshot.
 */
#include "masters/model/TypeEditor.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/WriteLock.h"
#include "kernel/session/Messages.h"

#include <algorithm>

namespace lumeno::masters {

namespace {

QString fullMessage()
{
    return QStringLiteral("每级类别不能超过99个。");
}

} // namespace

// Only direct children count: codes exactly two characters longer than the prefix that start with
// it. With prefix "01" and codes "01", "0103", "0107" and "010201", only "0103" and "0107"
// qualify, the highest step is 7 and the proposal is "0108"; with no child the proposal ends in
// "01".
CodeProposal ProposeTypeCode(const QStringList& codes, const QString& prefix)
{
    // Only the last two digits differ between siblings, so deep codes never overflow a number.
    int highest = 0;
    for (const QString& code : codes) {
        if (code.size() != prefix.size() + 2 || !code.startsWith(prefix))
            continue;
        bool ok = false;
        const int step = QStringView(code).right(2).toInt(&ok);
        // A last pair that is not numeric is skipped rather than counted.
        if (ok && step > highest)
            highest = step;
    }
    // The highest step decides, not free gaps: while "0199" exists the level is full even if
    // "0105" was deleted.
    if (highest >= 99)
        return {QString(), true};
    return {prefix + QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0')), false};
}

TypeEditor::TypeEditor(db::Database& db, Messages& messages, QString group, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_group(std::move(group))
{
}

void TypeEditor::open()
{
    reload(QString(), 0);
}

void TypeEditor::reload(const QString& selectCode, int fallback)
{
    m_nodes = config::FillTypeTree(m_db, m_group);
    // A reload always ends any New or Edit in progress.
    m_mode = Mode::None;
    // The node with selectCode wins; otherwise the fallback is clamped into range, so -1 becomes 0
    // and an index past the end becomes the last node; an empty tree leaves -1.
    int node = selectCode.isEmpty() ? -1 : nodeOf(selectCode);
    if (node < 0 && !m_nodes.isEmpty())
        node = qBound(0, fallback, int(m_nodes.size()) - 1);
    m_current = node;
    showCurrent();
}

int TypeEditor::nodeOf(const QString& code) const
{
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].typeCode == code)
            return i;
    }
    return -1;
}

void TypeEditor::showCurrent()
{
    // m_code and m_name are the shown values; in New mode they hold the proposal instead of a
    // node's values.
    m_code = m_current >= 0 ? m_nodes[m_current].typeCode : QString();
    m_name = m_current >= 0 ? m_nodes[m_current].typeName : QString();
    Q_EMIT stateChanged();
}

void TypeEditor::setCurrent(int node)
{
    // -1 clears the selection; any move also abandons an unsaved New or Edit.
    if (node < -1 || node >= m_nodes.size())
        return;
    m_mode = Mode::None;
    m_current = node;
    showCurrent();
}

void TypeEditor::setName(const QString& name)
{
    if (isEditing())
        m_name = name;
}

QStringList TypeEditor::groupCodes() const
{
    QStringList codes;
    for (const config::TypeRow& row : config::ReadTypeRows(m_db, m_group))
        codes << row.TypeCode;
    return codes;
}

void TypeEditor::startNew(const CodeProposal& proposal)
{
    m_code = proposal.code;
    m_name.clear();
    m_mode = Mode::New;
    Q_EMIT stateChanged();
}

bool TypeEditor::newSibling()
{
    // Without a node (an empty group) the new node is the first of the top level.
    const QString selected = m_current >= 0 ? m_nodes[m_current].typeCode : QString();
    // The sibling prefix is the selected code minus its last two digits: "0102" gives "01", a
    // top-level "03" gives "", so the proposal is taken among the two-character codes.
    const CodeProposal proposal = ProposeTypeCode(groupCodes(), selected.left(qMax<qsizetype>(0, selected.size() - 2)));
    if (proposal.full) {
        m_messages.information(fullMessage());
        return false;
    }
    startNew(proposal);
    return true;
}

bool TypeEditor::newChild()
{
    if (m_nodes.isEmpty() || m_current < 0) {
        m_messages.information(QStringLiteral("没有任何可以作为父节点的节点，不能创建下级节点。"));
        return false;
    }
    // A child's prefix is the whole selected code, so the first child of "0102" is "010201".
    const CodeProposal proposal = ProposeTypeCode(groupCodes(), m_nodes[m_current].typeCode);
    if (proposal.full) {
        m_messages.information(fullMessage());
        return false;
    }
    startNew(proposal);
    return true;
}

bool TypeEditor::edit()
{
    if (m_nodes.isEmpty() || m_current < 0) {
        m_messages.information(QStringLiteral("没有任何节点可供编辑。"));
        return false;
    }
    // Reloading the shown values first drops any name typed before.
    showCurrent();
    m_mode = Mode::Edit;
    Q_EMIT stateChanged();
    return true;
}

void TypeEditor::cancel()
{
    m_mode = Mode::None;
    showCurrent();
}

bool TypeEditor::save()
{
    if (!isEditing())
        return false;
    const QString name = m_name.trimmed();
    if (name.contains(u'-')) {
        // The tree's captions are code + "-" + name.
        m_messages.information(QStringLiteral("类别名称不能包含“-”。"));
        return false;
    }
    if (name.isEmpty()) {
        m_messages.information(QStringLiteral("类别名称不能为空。"));
        return false;
    }
    try {
        if (m_mode == Mode::New) {
            // The codes are read again here, so a code that became taken after it was proposed is
            // caught before the insert.
            if (groupCodes().contains(m_code)) {
                m_messages.information(QStringLiteral("您期望新建的节点的编号或名称已经存在！"));
                return false;
            }
            m_db.insert(QStringLiteral("DicType"),
                {{QStringLiteral("TypeGroup"), m_group}, {QStringLiteral("TypeCode"), m_code},
                    {QStringLiteral("TypeName"), name}});
        } else {
            // The code never changes: records and child nodes refer to it.
            m_db.exec(QStringLiteral("UPDATE DicType SET TypeName = ? WHERE TypeGroup = ? AND TypeCode = ?"),
                {name, m_group, m_nodes[m_current].typeCode});
        }
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    // Selecting by m_code lands on the inserted node after a New and on the same node after a
    // rename; m_current is used only when the code is not found.
    reload(m_code, m_current);
    return true;
}

bool TypeEditor::remove()
{
    if (isEditing())
        return false;
    if (m_nodes.isEmpty() || m_current < 0) {
        m_messages.information(QStringLiteral("没有任何节点可供删除。"));
        return false;
    }
    const QString code = m_nodes[m_current].typeCode;
    bool hasChildren = false;
    try {
        // Children by code, so that no row is ever left without its parent: checked and deleted
        // in one transaction that no other workstation can add a child into meanwhile.
        db::Transaction transaction(m_db);
        db::lockAgainstWriters(m_db, {QStringLiteral("DicType")});
        const QStringList codes = groupCodes();
        // Any longer code that starts with this one is a descendant at some depth, which is enough
        // to refuse.
        hasChildren = std::any_of(codes.begin(), codes.end(),
            [&](const QString& other) { return other.size() > code.size() && other.startsWith(code); });
        if (!hasChildren) {
            m_db.exec(QStringLiteral("DELETE FROM DicType WHERE TypeGroup = ? AND TypeCode = ?"), {m_group, code});
            transaction.commit();
        }
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        return false;
    }
    // The refusal is shown only once the transaction's scope has ended, without a commit.
    if (hasChildren) {
        m_messages.information(QStringLiteral("包含子类的节点不允许删除！"));
        return false;
    }
    // The node before the deleted one; the new first node when the first was deleted.
    reload(QString(), m_current - 1);
    return true;
}

bool TypeEditor::select()
{
    if (m_current < 0)
        return false;
    m_messages.information(QString::number(m_current));
    return true;
}

} // namespace lumeno::masters
