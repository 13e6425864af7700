#include "kernel/config/TypeTree.h"

#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "kernel/db/SqlDialect.h"

#include <algorithm>
#include <vector>

namespace lumeno::config {

int TypeCodeLevel(qsizetype codeLength)
{
    const qsizetype half = codeLength / 2;
    if (codeLength % 2 == 0)
        return int(half);
    return int(half % 2 == 0 ? half : half + 1); // n + 0.5 rounds to the even of n, n + 1
}

QList<TypeNode> FillTypeTree(const QList<TypeRow>& rows)
{
    QList<TypeNode> nodes;
    // The last node added per level; level 0 stays empty and stands for the root. A code of
    // the longest accepted length (2050) reaches level 1025, one past the designed array.
    std::vector<int> last(TypeCodeLevel(kMaxTypeCodeLength) + 1, -1);
    for (const TypeRow& row : rows) {
        if (row.TypeCode.size() > kMaxTypeCodeLength)
            continue;
        TypeNode node;
        node.typeCode = row.TypeCode;
        node.typeName = row.TypeName;
        node.caption = row.TypeCode + u'-' + row.TypeName;
        node.level = TypeCodeLevel(row.TypeCode.size());
        // A code shorter than two characters (level 0) becomes a root node and is not remembered.
        node.parent = node.level >= 2 ? last[node.level - 1] : -1;
        if (node.parent >= 0)
            nodes[node.parent].hasChildren = true;
        nodes << node;
        if (node.level > 0)
            last[node.level] = int(nodes.size() - 1);
    }
    return nodes;
}

QList<TypeRow> ReadTypeRows(db::Database& db, const QString& typeGroup)
{
    db::Query q(db, QStringLiteral("SELECT TypeCode, TypeName FROM DicType WHERE TypeGroup = ? ORDER BY TypeCode"));
    q.setForwardOnly(true);
    q.bind(typeGroup).exec();
    QList<TypeRow> rows;
    while (q.next())
        rows << TypeRow{q.value(0).toString(), q.value(1).toString()};
    // Code order by character, whatever collation the engine sorts text with.
    std::stable_sort(rows.begin(), rows.end(), [](const TypeRow& a, const TypeRow& b) { return a.TypeCode < b.TypeCode; });
    return rows;
}

QList<TypeNode> FillTypeTree(db::Database& db, const QString& typeGroup)
{
    return FillTypeTree(ReadTypeRows(db, typeGroup));
}

QString NodeTypeCode(const QString& caption)
{
    const qsizetype dash = caption.indexOf(u'-');
    return dash < 0 ? QString() : caption.left(dash);
}

QString NodeTypeName(const QString& caption)
{
    const qsizetype dash = caption.indexOf(u'-');
    return dash < 0 ? caption : caption.mid(dash + 1);
}

db::RecordSet::Condition FilterGridByTypeNode(const QString& caption, int mode, const QString& field)
{
    const QString value = mode == 1 ? NodeTypeCode(caption) : NodeTypeName(caption);
    return {field, db::RecordSet::Condition::Like, db::SqlDialect::prefixPattern(value)};
}

void FilterGridByTypeNode(db::RecordSet& recordSet, const QString& caption, int mode, const QString& field)
{
    // Reopened for fresh rows; the filter goes on the open set, which checks that it has the field.
    recordSet.close();
    recordSet.open();
    recordSet.setFilter({FilterGridByTypeNode(caption, mode, field)});
}

} // namespace lumeno::config
