/*
 * Builds an in-memory tree of the authority catalogue and keeps a check state for each entry on
 * behalf of one holder at a time, served as a one-column item model. build reads DicAuthority and
 * hangs each entry under its nearest ID prefix. load builds on first use, lays the holder's stored
 * states onto the leaves and then derives every branch from its children. save rewrites all the
 * holder's rows from the catalogue as it reads now. Edits go through setChecked, which sets a
 * whole subtree and re-derives the ancestors; each changed node is reported by dataChanged. A node
 * is addressed by its position in m_nodes, kept as the model index's internal id.
 */
#include "kernel/authority/RightsTree.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"

#include <QSqlError>
#include <QSqlQuery>

namespace lumeno::authority {

namespace {

struct CatalogueRow {
    QString id;
    QString code;
    QString name;
    QString remark;
};

QList<CatalogueRow> readCatalogue(db::Database& db)
{
    db::Query q(db,
        QStringLiteral(
            "SELECT AuthorityID, AuthorityCode, AuthorityName, AuthorityRemark FROM DicAuthority ORDER BY AuthorityID"));
    q.setForwardOnly(true);
    q.exec();
    QList<CatalogueRow> rows;
    while (q.next())
        rows << CatalogueRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return rows;
}

// A stored state above 1 grants; the tree shows a leaf as checked or not.
int leafState(const QVariant& stored)
{
    // Example: a stored 2 or 3 gives Checked, while 1, 0 or NULL (toInt gives 0) gives Unchecked.
    // A leaf therefore never loads as partly checked.
    return stored.toInt() > RightsTree::Unchecked ? RightsTree::Checked : RightsTree::Unchecked;
}

} // namespace

RightsTree::RightsTree(db::Database& db, QObject* parent) : QAbstractItemModel(parent), m_db(db) { }

QString RightsTree::caption(const QString& id, const QString& name, const QString& remark)
{
    QString text = id + u'-' + name;
    if (remark.isEmpty())
        return text;
    // Full-width blanks bring remarks of short names to a common column.
    const qsizetype pad = 20 - id.size() - name.size();
    // Example: the ID "0101" with a three-character name gives 20-4-3 = 13 full-width blanks; when
    // the ID and the name together reach 20 characters, the remark follows with no padding.
    if (pad > 0)
        text += QString(pad, QChar(0x3000));
    return text + QStringLiteral("|注释：") + remark;
}

void RightsTree::build()
{
    const QList<CatalogueRow> rows = readCatalogue(m_db);
    // m_holder is cleared as well: after a rebuild the tree shows no holder's rights until load
    // runs again.
    beginResetModel();
    m_nodes.clear();
    m_roots.clear();
    m_byId.clear();
    m_holder.clear();
    for (const CatalogueRow& r : rows) {
        Node n;
        n.id = r.id;
        n.code = r.code;
        n.name = r.name;
        n.remark = r.remark;
        n.caption = caption(r.id, r.name, r.remark);
        // Example: the ID "010203" tries "0102", then "01", and stops at the first one already
        // seen. In ID order a prefix sorts before its extensions, so parents are always inserted
        // first. An entry with no known prefix becomes a root.
        for (qsizetype len = r.id.size() - 2; len > 0 && n.parent < 0; len -= 2)
            n.parent = m_byId.value(r.id.left(len), -1);
        const int self = int(m_nodes.size());
        // The sibling reference points into m_nodes, so it is used before m_nodes << n, which may
        // reallocate the list.
        QList<int>& siblings = n.parent < 0 ? m_roots : m_nodes[n.parent].children;
        n.row = int(siblings.size());
        siblings << self;
        m_byId.insert(n.id, self);
        m_nodes << n;
    }
    m_built = true;
    endResetModel();
}

void RightsTree::load(const QString& holderCode)
{
    if (!m_built)
        build();
    QHash<QString, int> byId;
    QHash<QString, int> byCode;
    db::Query q(m_db, QStringLiteral("SELECT AuthorityID, AuthorityCode, Authoritied FROM DicAuthoritys WHERE UserCode = ?"));
    q.setForwardOnly(true);
    q.bind(holderCode).exec();
    while (q.next()) {
        const int s = leafState(q.value(2));
        byId.insert(q.value(0).toString(), s);
        const QString code = q.value(1).toString();
        // Two rows with one code: the check grants when either grants, so does the tree.
        if (!code.isEmpty())
            byCode.insert(code, qMax(s, byCode.value(code, Unchecked)));
    }
    QList<int> changed;
    for (int i = 0; i < m_nodes.size(); ++i) {
        Node& n = m_nodes[i];
        if (!n.children.isEmpty())
            continue;
        // An entry with a code shows what the check grants for that code, wherever the
        // holder's row sat in the catalogue when it was saved.
        const int s = n.code.isEmpty() ? byId.value(n.id, Unchecked) : byCode.value(n.code, Unchecked);
        if (n.state != s) {
            n.state = s;
            changed << i;
        }
    }
    // Leaves are settled first and branches are then derived, so a branch's state comes from its
    // children, never from the branch's own stored row.
    deriveAll(changed);
    m_holder = holderCode;
    notify(changed);
}

void RightsTree::save(const QString& holderCode)
{
    if (holderCode.isEmpty())
        throw db::DbError(QStringLiteral("rights are saved for an operator or a role, and no code was given"));
    db::Transaction tx(m_db);
    // The existence check and the delete share the transaction; a missing holder throws before any
    // row is removed.
    if (m_db.scalar(QStringLiteral("SELECT count(*) FROM DicOperator WHERE OperatorCode = ?"), {holderCode}).toInt() == 0)
        throw db::DbError(QStringLiteral("there is no operator or role with the code %1").arg(holderCode));
    m_db.exec(QStringLiteral("DELETE FROM DicAuthoritys WHERE UserCode = ?"), {holderCode});
    const QString sql = QStringLiteral("INSERT INTO DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, "
                                       "AuthorityName, AuthorityRemark) VALUES (?, ?, ?, ?, ?, ?)");
    // One statement prepared for all rows of the catalogue.
    QSqlQuery insert(m_db.connection());
    if (!insert.prepare(sql))
        throw db::DbError(insert.lastError().text(), sql);
    const db::SqlDialect& dialect = m_db.dialect();
    // The catalogue is read again, so an ID added since build is written as Unchecked, and a node
    // whose ID has left the catalogue is not written. Rows go out in AuthorityID order.
    for (const CatalogueRow& r : readCatalogue(m_db)) {
        const int node = m_byId.value(r.id, -1);
        insert.bindValue(0, dialect.toDb(holderCode));
        insert.bindValue(1, dialect.toDb(r.id));
        // Branches store their derived state, so a partly checked branch is saved as 3.
        insert.bindValue(2, node < 0 ? int(Unchecked) : m_nodes[node].state);
        insert.bindValue(3, dialect.toDb(r.code));
        insert.bindValue(4, dialect.toDb(r.name));
        insert.bindValue(5, dialect.toDb(r.remark));
        if (!insert.exec())
            throw db::DbError(insert.lastError().text(), sql);
    }
    tx.commit();
    m_holder = holderCode;
}

void RightsTree::setAll(bool checked)
{
    QList<int> changed;
    // Branches are set together with the leaves. With every leaf equal, this already matches what
    // derived would give, so no derivation pass follows.
    const int s = checked ? Checked : Unchecked;
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].state != s) {
            m_nodes[i].state = s;
            changed << i;
        }
    }
    notify(changed);
}

void RightsTree::setChecked(const QModelIndex& index, bool checked)
{
    const int node = nodeOf(index);
    if (node < 0)
        return;
    QList<int> changed;
    setSubtree(node, checked ? Checked : Unchecked, changed);
    // Derivation starts at the parent: the node was just set, and its whole subtree is now
    // uniform.
    deriveUpwards(m_nodes[node].parent, changed);
    notify(changed);
}

void RightsTree::toggle(const QModelIndex& index)
{
    const int node = nodeOf(index);
    if (node >= 0)
        setChecked(index, m_nodes[node].state != Checked);
}

int RightsTree::state(const QModelIndex& index) const
{
    const int node = nodeOf(index);
    // 0 marks an index that is not from this model, below every State value.
    return node < 0 ? 0 : m_nodes[node].state;
}

int RightsTree::state(const QString& authorityId) const
{
    const int node = m_byId.value(authorityId, -1);
    return node < 0 ? 0 : m_nodes[node].state;
}

QModelIndex RightsTree::indexOfId(const QString& authorityId) const
{
    return indexOfNode(m_byId.value(authorityId, -1));
}

QModelIndex RightsTree::indexOfCode(const QString& authorityCode) const
{
    if (authorityCode.isEmpty())
        return {};
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].code == authorityCode)
            return indexOfNode(i);
    return {};
}

QStringList RightsTree::grantedCodes() const
{
    QStringList codes;
    for (const Node& n : m_nodes)
        if (n.state > Unchecked && !n.code.isEmpty())
            codes << n.code;
    return codes;
}

void RightsTree::setSubtree(int node, int s, QList<int>& changed)
{
    Node& n = m_nodes[node];
    if (n.state != s) {
        n.state = s;
        changed << node;
    }
    for (const int child : std::as_const(m_nodes[node].children))
        setSubtree(child, s, changed);
}

int RightsTree::derived(int node) const
{
    const Node& n = m_nodes[node];
    // Example: a Checked and an Unchecked child give PartlyChecked. A partly checked child clears
    // both all and none, so partial states carry upward.
    if (n.children.isEmpty())
        return n.state;
    bool all = true;
    bool none = true;
    for (const int child : n.children) {
        const int s = m_nodes[child].state;
        all = all && s == Checked;
        none = none && s == Unchecked;
    }
    return all ? Checked : none ? Unchecked : PartlyChecked;
}

void RightsTree::deriveUpwards(int node, QList<int>& changed)
{
    // The walk always reaches the root, even past levels whose state did not change.
    for (; node >= 0; node = m_nodes[node].parent) {
        const int s = derived(node);
        if (m_nodes[node].state != s) {
            m_nodes[node].state = s;
            changed << node;
        }
    }
}

void RightsTree::deriveAll(QList<int>& changed)
{
    // Children come after their parent, so going backwards settles every child first.
    for (int i = int(m_nodes.size()) - 1; i >= 0; --i) {
        if (m_nodes[i].children.isEmpty())
            continue;
        const int s = derived(i);
        if (m_nodes[i].state != s) {
            m_nodes[i].state = s;
            if (!changed.contains(i))
                changed << i;
        }
    }
}

void RightsTree::notify(const QList<int>& changed)
{
    static const QList<int> roles{Qt::CheckStateRole, StateRole};
    for (const int node : changed) {
        const QModelIndex i = indexOfNode(node);
        // Each node is reported on its own, since changed nodes need not be adjacent rows.
        Q_EMIT dataChanged(i, i, roles);
    }
}

int RightsTree::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // The internal id is a position in m_nodes. An index from another model, or one left over from
    // a rebuild that has fewer entries, yields -1.
    const int node = int(index.internalId());
    return node >= 0 && node < m_nodes.size() ? node : -1;
}

QModelIndex RightsTree::indexOfNode(int node) const
{
    if (node < 0 || node >= m_nodes.size())
        return {};
    return createIndex(m_nodes[node].row, 0, quintptr(node));
}

QModelIndex RightsTree::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<int>* rows = &m_roots;
    if (parent.isValid()) {
        const int node = nodeOf(parent);
        if (node < 0)
            return {};
        rows = &m_nodes[node].children;
    }
    return row < rows->size() ? indexOfNode(rows->at(row)) : QModelIndex();
}

QModelIndex RightsTree::parent(const QModelIndex& child) const
{
    const int node = nodeOf(child);
    return node < 0 ? QModelIndex() : indexOfNode(m_nodes[node].parent);
}

int RightsTree::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    // Only column 0 has children.
    if (parent.column() != 0)
        return 0;
    const int node = nodeOf(parent);
    return node < 0 ? 0 : int(m_nodes[node].children.size());
}

int RightsTree::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant RightsTree::data(const QModelIndex& index, int role) const
{
    const int node = nodeOf(index);
    if (node < 0)
        return {};
    const Node& n = m_nodes[node];
    switch (role) {
    case Qt::DisplayRole:
        return n.caption;
    case Qt::CheckStateRole:
        // Maps the stored 1, 2 or 3 onto Qt's check states for views; StateRole returns the raw
        // number.
        return n.state == Checked ? Qt::Checked : n.state == PartlyChecked ? Qt::PartiallyChecked : Qt::Unchecked;
    case AuthorityIdRole:
        return n.id;
    case AuthorityCodeRole:
        return n.code;
    case AuthorityNameRole:
        return n.name;
    case AuthorityRemarkRole:
        return n.remark;
    case StateRole:
        return n.state;
    default:
        return {};
    }
}

bool RightsTree::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // In browse state every edit is refused, in step with flags, which then leaves out
    // ItemIsUserCheckable.
    if (!m_editable || nodeOf(index) < 0)
        return false;
    bool checked = false;
    if (role == Qt::CheckStateRole) {
        // A view asks for "partly" only when cycling through three states; take it as a click.
        const auto s = Qt::CheckState(value.toInt());
        // Example: PartiallyChecked sent for an unchecked entry checks it; sent for a checked
        // entry, it unchecks it.
        checked = s == Qt::PartiallyChecked ? state(index) != Checked : s == Qt::Checked;
    } else if (role == StateRole) {
        const int s = value.toInt();
        if (s != Checked && s != Unchecked)
            return false; // partly checked is derived, never set
        checked = s == Checked;
    } else {
        return false;
    }
    setChecked(index, checked);
    return true;
}

Qt::ItemFlags RightsTree::flags(const QModelIndex& index) const
{
    if (nodeOf(index) < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QHash<int, QByteArray> RightsTree::roleNames() const
{
    // Starts from the base class's names, so the standard display and check-state roles stay
    // available by name.
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(AuthorityIdRole, "authorityId");
    names.insert(AuthorityCodeRole, "authorityCode");
    names.insert(AuthorityNameRole, "authorityName");
    names.insert(AuthorityRemarkRole, "authorityRemark");
    names.insert(StateRole, "state");
    return names;
}

} // namespace lumeno::authority
