/*
 * Writes a document's items, each followed by its components, to an Excel workbook, and reads such
 * a workbook back as item values. The export takes its columns from the item grid's DicGrids
 * layout and puts a level column first, which tells items from components. ItemWorkbookImport
 * finds the level and goods-text columns in its constructor. read() then groups the rows into
 * items with their components, and lineOf matches each line's goods by code, then by a unique
 * name, and otherwise collects it as unknown. After the user's choices, checkChoices validates
 * them, createGoods inserts the goods to be created, and items() returns the values with the
 * chosen codes put in. read() has to run first, because it fills the lists the other calls use.
 */
#include "quotes/workbook/ItemWorkbook.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/exchange/Workbook.h"

#include <QSet>

namespace lumeno::quotes {

using namespace lumeno::db;

namespace {

// The goods' own texts: written for the reader, read back to find or create the goods.
const QStringList kGoodsTexts
    = {QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel"), QStringLiteral("GoodsUnits")};
// The links of a line to its document, its item and its place: given by the document on import.
const QStringList kLinks
    = {QStringLiteral("QuosACode"), QStringLiteral("ItemID"), QStringLiteral("QuosShowID"), QStringLiteral("QuosItemID")};
// Not a TQuos column: the export query produces it as an alias, and the import uses it only to
// find the level column.
const QString kLevelField = QStringLiteral("LineLevel");

// Fields that are not in TQuos, identity and blob columns, and the link columns are left out. The
// document sets the links itself on import.
bool importableLineColumn(const Table& lines, const QString& field)
{
    const Column* c = lines.column(field);
    return c && c->type != ColumnType::Id && c->type != ColumnType::Blob && !kLinks.contains(c->name, Qt::CaseInsensitive);
}

} // namespace

// Starts with the level column, then adds each DicGrids row of the grid in ShowID order that is
// either stored and importable or one of the goods texts. A field is taken once, compared without
// case.
QList<exchange::ExportColumn> itemWorkbookColumns(Database& db, int itemGridId)
{
    const Table* lines = db.schema()->table(QStringLiteral("TQuos"));
    QList<exchange::ExportColumn> columns;
    exchange::ExportColumn level;
    level.caption = QString::fromUtf8(kLevelHeader);
    level.field = kLevelField;
    level.width = 50;
    columns << level;
    Query q(db,
        QStringLiteral("SELECT Caption, FieldName, Width, TrueField FROM DicGrids WHERE GridID = ? ORDER BY ShowID, GridsID"));
    q.bind(itemGridId).exec();
    QSet<QString> seen;
    while (q.next()) {
        const QString field = q.value(1).toString();
        // A null TrueField counts as a stored field. Only an explicit 0 marks it as not stored.
        const bool stored = (q.value(3).isNull() || q.value(3).toInt() != 0) && importableLineColumn(*lines, field);
        const bool goodsText = kGoodsTexts.contains(field, Qt::CaseInsensitive);
        if ((!stored && !goodsText) || seen.contains(field.toLower()))
            continue;
        seen.insert(field.toLower());
        exchange::ExportColumn c;
        // A blank caption falls back to the field name. A null width becomes 80.
        c.caption = q.value(0).toString().trimmed().isEmpty() ? field : q.value(0).toString();
        c.field = field;
        c.width = q.value(2).isNull() ? 80 : q.value(2).toInt();
        columns << c; // decimals 0: every value as stored, so that it reads back unchanged
    }
    return columns;
}

bool exportItemWorkbook(
    Database& db, const QString& documentCode, int itemGridId, const QString& path, const exchange::ExportProgress& progress)
{
    // Each item followed by its components, both in their order.
    RecordSet rows(db);
    rows.setPacketRecords(0);
    // A component (ItemID not 0) is joined to its item p, whose QuosItemID equals its ItemID, and
    // sorts under that item's keys. The CASE then puts the item first. Example: item ShowID 2,
    // QuosItemID 7 sorts as (2,7,0,…). Its component with ItemID 7 and ShowID 1 sorts as
    // (2,7,1,1,…), so it follows directly after the item.
    rows.setQuery(QStringLiteral("SELECT CASE WHEN q.ItemID = 0 THEN ? ELSE ? END AS ") + kLevelField
            + QStringLiteral(", q.*, g.GoodsName, g.GoodsSpec, g.GoodsModel, g.GoodsUnits FROM TQuos q "
                             "LEFT JOIN TQuos p ON q.ItemID <> 0 AND p.QuosItemID = q.ItemID "
                             "LEFT JOIN TGoods g ON g.GoodsCode = q.BillGoodsCode WHERE q.QuosACode = ? "
                             "ORDER BY COALESCE(p.QuosShowID, q.QuosShowID), COALESCE(p.QuosItemID, q.QuosItemID), "
                             "CASE WHEN q.ItemID = 0 THEN 0 ELSE 1 END, q.QuosShowID, q.QuosItemID"),
        {QString::fromUtf8(kLevelItem), QString::fromUtf8(kLevelComponent), documentCode});
    rows.open();
    exchange::ExportOptions options;
    options.title = documentCode;
    options.progress = progress;
    return exchange::writeExport(rows, itemWorkbookColumns(db, itemGridId), exchange::ExportFormat::Excel, path, options);
}

// --- reading a workbook back --------------------------------------------------------------

ItemWorkbookImport::ItemWorkbookImport(Database& db, const QStringList& headers, const QList<exchange::ImportField>& fields)
    : m_db(db)
{
    // The first header that, trimmed, equals the caption or equals the field name without case
    // wins. No match gives -1.
    auto columnOf = [&headers](const QString& caption, const QString& field) {
        for (int i = 0; i < headers.size(); ++i) {
            const QString h = headers[i].trimmed();
            if (!h.isEmpty() && (h == caption.trimmed() || h.compare(field, Qt::CaseInsensitive) == 0))
                return i;
        }
        return -1;
    };
    m_levelColumn = columnOf(QString::fromUtf8(kLevelHeader), kLevelField);
    for (const QString& field : kGoodsTexts) {
        QString caption;
        // When several import fields carry this name, the last one's caption is used.
        for (const exchange::ImportField& f : fields)
            if (f.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                caption = f.caption;
        int at = columnOf(caption.isEmpty() ? field : caption, field);
        // The name as other people's bills of materials head it.
        for (const char* other : {"商品名称", "名称"})
            if (at < 0 && field == u"GoodsName")
                at = columnOf(QString::fromUtf8(other), field);
        if (at >= 0)
            m_textColumns.insert(field, at);
    }
}

QString ItemWorkbookImport::text(const exchange::ImportedRow& row, const QString& field) const
{
    const int at = m_textColumns.value(field, -1);
    // Empty when the column was not found or the row is shorter than it.
    return at >= 0 && at < row.cells.size() ? exchange::WorkbookReader::cellText(row.cells[at]).trimmed() : QString();
}

// Goods are resolved in this order: a code present in TGoods, then a name held by exactly one
// goods, then an unknown entry. Example: a name shared by two goods with a code not in the
// catalogue becomes unknown.
ItemWorkbookImport::Line ItemWorkbookImport::lineOf(const exchange::ImportedRow& row)
{
    Line line;
    line.row = row.row;
    line.values = row.values;
    const QString code = row.values.value(QStringLiteral("BillGoodsCode")).toString().trimmed();
    const QString name = text(row, QStringLiteral("GoodsName"));
    if (code.isEmpty() && name.isEmpty())
        return line; // a line without goods: taken as it is
    if (!code.isEmpty()) {
        if (!m_db.scalar(QStringLiteral("SELECT GoodsCode FROM TGoods WHERE GoodsCode = ?"), {code}).isNull()) {
            line.values.insert(QStringLiteral("BillGoodsCode"), code);
            return line;
        }
    }
    if (!name.isEmpty()) {
        Query q(m_db, QStringLiteral("SELECT GoodsCode FROM TGoods WHERE GoodsName = ? ORDER BY GoodsCode"));
        q.bind(name).exec();
        QStringList found;
        // Two rows are enough to tell one match from several.
        while (q.next() && found.size() < 2)
            found << q.value(0).toString();
        if (found.size() == 1) { // one goods of that name; several: the user chooses
            line.values.insert(QStringLiteral("BillGoodsCode"), found.first());
            return line;
        }
    }
    // Lines with the same code and name share one entry, which gathers all their workbook rows.
    for (int i = 0; i < m_unknown.size(); ++i)
        if (m_unknown[i].code == code && m_unknown[i].name == name) {
            m_unknown[i].rows << row.row;
            line.unknown = i;
            return line;
        }
    UnknownGoods u;
    u.code = code;
    u.name = name;
    u.spec = text(row, QStringLiteral("GoodsSpec"));
    u.model = text(row, QStringLiteral("GoodsModel"));
    u.units = text(row, QStringLiteral("GoodsUnits"));
    u.rows << row.row;
    u.chosenCode = code;
    // With a typed code, the default is to create the goods under that code. With only a name, the
    // default keeps the line as typed.
    u.action = code.isEmpty() ? UnknownGoods::Action::AsTyped : UnknownGoods::Action::Create;
    m_unknown << u;
    line.unknown = int(m_unknown.size() - 1);
    return line;
}

// Clears both lists. An empty level or the item label starts a new item, and the component label
// adds the line to the last item. Any other value, or a component before any item, throws with the
// row and sheet.
void ItemWorkbookImport::read(const QList<exchange::ImportedRow>& rows, const QString& sheet)
{
    m_items.clear();
    m_unknown.clear();
    const QString item = QString::fromUtf8(kLevelItem), component = QString::fromUtf8(kLevelComponent);
    for (const exchange::ImportedRow& row : rows) {
        const QString level = m_levelColumn >= 0 && m_levelColumn < row.cells.size()
            ? exchange::WorkbookReader::cellText(row.cells[m_levelColumn]).trimmed()
            : QString();
        if (level.isEmpty() || level == item) {
            m_items.append({lineOf(row), {}});
        } else if (level == component) {
            if (m_items.isEmpty())
                throw exchange::ImportError(QStringLiteral("构件行之前没有它所属的项目行"), row.row, sheet);
            m_items.last().components << lineOf(row);
        } else {
            throw exchange::ImportError(
                QStringLiteral("“%1”列的值“%2”既不是“%3”也不是“%4”").arg(QString::fromUtf8(kLevelHeader), level, item, component),
                row.row, sheet);
        }
    }
}

int ItemWorkbookImport::componentCount() const
{
    int n = 0;
    for (const Item& i : m_items)
        n += int(i.components.size());
    return n;
}

// Trims each chosen code and returns the first problem as a message, or an empty string. Example:
// two entries both set to create "A100" fail on the second, as would one where "A100" is already
// in TGoods. AsTyped entries are not checked.
QString ItemWorkbookImport::checkChoices()
{
    QSet<QString> creating;
    for (UnknownGoods& u : m_unknown) {
        u.chosenCode = u.chosenCode.trimmed();
        const QString goods = u.name.isEmpty() ? u.code : u.name;
        switch (u.action) {
        case UnknownGoods::Action::AsTyped:
            break;
        case UnknownGoods::Action::Create:
            if (u.chosenCode.isEmpty())
                return QStringLiteral("请为要新建的商品“%1”填写商品编号。").arg(goods);
            if (creating.contains(u.chosenCode)
                || !m_db.scalar(QStringLiteral("SELECT GoodsCode FROM TGoods WHERE GoodsCode = ?"), {u.chosenCode}).isNull())
                return QStringLiteral("商品编号“%1”已经存在，请为商品“%2”另填一个编号，或改为选用已有商品。")
                    .arg(u.chosenCode, goods);
            creating.insert(u.chosenCode);
            break;
        case UnknownGoods::Action::UseExisting:
            if (u.chosenCode.isEmpty()
                || m_db.scalar(QStringLiteral("SELECT GoodsCode FROM TGoods WHERE GoodsCode = ?"), {u.chosenCode}).isNull())
                return QStringLiteral("商品资料中没有编号为“%1”的商品（为“%2”选用）。").arg(u.chosenCode, goods);
            break;
        }
    }
    return {};
}

void ItemWorkbookImport::createGoods()
{
    // All inserts run in one transaction that is committed only after the last one. A goods
    // without a name is named after its code.
    Transaction transaction(m_db);
    for (const UnknownGoods& u : std::as_const(m_unknown)) {
        if (u.action != UnknownGoods::Action::Create)
            continue;
        m_db.exec(QStringLiteral("INSERT INTO TGoods (GoodsCode, GoodsName, GoodsSpec, GoodsModel, GoodsUnits) VALUES (?, ?, ?, "
                                 "?, ?)"),
            {u.chosenCode, u.name.isEmpty() ? u.chosenCode : u.name, u.spec, u.model, u.units});
    }
    transaction.commit();
}

// An AsTyped line keeps the workbook's own BillGoodsCode, even one that is not in the catalogue.
// The other actions replace it with the chosen code.
QVariantMap ItemWorkbookImport::resolved(const Line& line) const
{
    QVariantMap values = line.values;
    if (line.unknown >= 0) {
        const UnknownGoods& u = m_unknown[line.unknown];
        if (u.action != UnknownGoods::Action::AsTyped)
            values.insert(QStringLiteral("BillGoodsCode"), u.chosenCode);
    }
    return values;
}

QList<ImportedItem> ItemWorkbookImport::items() const
{
    QList<ImportedItem> items;
    items.reserve(m_items.size());
    for (const Item& i : m_items) {
        ImportedItem item;
        item.values = resolved(i.line);
        for (const Line& c : i.components)
            item.components << resolved(c);
        items << item;
    }
    return items;
}

} // namespace lumeno::quotes
