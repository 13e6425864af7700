#pragma once
// The code trees of DicType (goods, clients, suppliers, housings): the nodes a tree view shows,
// built from the codes of a group in code order, the code and name of a node's caption, and
// the filter a grid gets when a node is chosen. The tree widget (TkxTV) lives in kernel/ui.

#include "kernel/db/RecordSet.h"

#include <QList>
#include <QString>

namespace lumeno::db {
class Database;
}

namespace lumeno::config {

struct TypeRow {
    QString TypeCode;
    QString TypeName;
};

struct TypeNode {
    QString caption; // TypeCode + "-" + TypeName
    QString typeCode;
    QString typeName;
    int level = 0; // from the code's length (TypeCodeLevel)
    int parent = -1; // index of the parent node in the list; -1 for a root node
    bool hasChildren = false;
};

// Levels 0 to 1024 are remembered; a code longer than this is skipped.
inline constexpr int kMaxTypeLevel = 1024;
inline constexpr int kMaxTypeCodeLength = 2050;

// round(length / 2) with halves rounded to the even neighbour: 2n -> n, 1 -> 0, 3 -> 2, 5 -> 2, 7 -> 4.
int TypeCodeLevel(qsizetype codeLength);

// The nodes of a tree, parents before their children, from rows in code order. A node's
// parent is the last node added one level up (by position, not by prefix); a node whose level
// above holds no node, or whose level is 1 or 0, is a root node.
QList<TypeNode> FillTypeTree(const QList<TypeRow>& rows);
// The rows of a type group (DicType.TypeGroup) in code order.
QList<TypeRow> ReadTypeRows(db::Database& db, const QString& typeGroup);
// FillTypeTree over ReadTypeRows.
QList<TypeNode> FillTypeTree(db::Database& db, const QString& typeGroup);

// A node caption's text before its first "-" (empty when it has none) and after it (the whole
// caption when it has none).
QString NodeTypeCode(const QString& caption);
QString NodeTypeName(const QString& caption);

// The filter of a grid when a node is chosen: field LIKE the node's code (mode 1) or name
// (mode 0) followed by "%"; the code or name itself matches literally.
db::RecordSet::Condition FilterGridByTypeNode(const QString& caption, int mode, const QString& field);
// Puts that filter on a record set (replacing its filter) and (re)opens it on fresh rows.
void FilterGridByTypeNode(db::RecordSet& recordSet, const QString& caption, int mode, const QString& field);

} // namespace lumeno::config
