#pragma once
// The rights of one holder (an operator or a role) as a check tree over the authority
// catalogue: loaded from and saved to that holder's DicAuthoritys rows alone, edited here.

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumeno::db {
class Database;
}

namespace lumeno::authority {

// One column: the caption of each catalogue entry with its check box. A leaf is checked or
// not; a branch is derived from its children: all checked 2, none 1, some 3 (partly checked,
// which still grants the branch's own code). The working state lives in this model only:
// the catalogue table is never written, so two windows never see each other's edits.
class RightsTree : public QAbstractItemModel {
    Q_OBJECT
public:
    enum State { Unchecked = 1, Checked = 2, PartlyChecked = 3 };
    enum Role {
        AuthorityIdRole = Qt::UserRole + 1,
        AuthorityCodeRole,
        AuthorityNameRole,
        AuthorityRemarkRole,
        StateRole, // 1, 2 or 3
    };

    explicit RightsTree(db::Database& db, QObject* parent = nullptr);

    // Reads the catalogue (DicAuthority in AuthorityID order) into the tree, every entry
    // unchecked. An entry hangs under the nearest entry whose ID is its ID less two, four, ...
    // trailing characters.
    void build();
    bool isBuilt() const { return m_built; }

    // Shows the holder's rights: the state of his DicAuthoritys row for each entry (matched by
    // code, and by ID for entries without a code); entries he has no row for are unchecked.
    void load(const QString& holderCode);
    // Replaces the holder's rights in one transaction: one DicAuthoritys row per catalogue row
    // (read now, with its current ID, code, name and remark), in the state this tree shows
    // (unchecked for a row the tree does not know). The holder must exist in DicOperator.
    void save(const QString& holderCode);
    QString holderCode() const { return m_holder; }

    void setAll(bool checked); // "全选" / "全否"
    // The entry and everything below it; the entries above follow.
    void setChecked(const QModelIndex& index, bool checked);
    // A click on the check box: checked becomes unchecked, unchecked or partly checked becomes checked.
    void toggle(const QModelIndex& index);

    int state(const QModelIndex& index) const;
    int state(const QString& authorityId) const; // 0 for an unknown ID
    QModelIndex indexOfId(const QString& authorityId) const;
    QModelIndex indexOfCode(const QString& authorityCode) const; // the first entry with that code
    int entryCount() const { return int(m_nodes.size()); }
    // The codes this tree grants (state above 1), in catalogue order.
    QStringList grantedCodes() const;

    // Browse state: the check boxes do not take clicks (setData refuses). Edit state: they do.
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }

    static QString caption(const QString& id, const QString& name, const QString& remark);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Node {
        QString id;
        QString code;
        QString name;
        QString remark;
        QString caption;
        int state = Unchecked;
        int parent = -1;
        int row = 0;
        QList<int> children;
    };

    int nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(int node) const;
    void setSubtree(int node, int state, QList<int>& changed);
    void deriveUpwards(int node, QList<int>& changed);
    void deriveAll(QList<int>& changed);
    int derived(int node) const;
    void notify(const QList<int>& changed);

    db::Database& m_db;
    QList<Node> m_nodes; // in catalogue order: a parent before its children
    QList<int> m_roots;
    QHash<QString, int> m_byId;
    QString m_holder;
    bool m_built = false;
    bool m_editable = false;
};

} // namespace lumeno::authority
