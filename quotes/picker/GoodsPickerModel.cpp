/*
 * Builds and runs the goods picker's queries and keeps its editor state. statement composes one
 * page: the non-picture goods columns plus the joined type row, an optional contains-condition on
 * name, specification and model, and a condition on GoodsID after the last row read, ordered by
 * GoodsID and limited to a page. search replaces the result with the first page and remembers the
 * text; fetchMore reuses that text with the last GoodsID and appends the next page. setCurrentRow
 * seeds the price from the row's default, and accept turns the row and the editors into named
 * values that assignBackValues maps onto a column's fields.
 */
#include "quotes/picker/GoodsPickerModel.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"

namespace lumeno::quotes {

using namespace lumeno::db;

namespace {

// Every goods column but the pictures (nobody picks by them, and a page of them is heavy),
// then the goods type's name, group and code.
QString pickerColumns()
{
    QStringList selected;
    // Without the goods table no statement can be built, so DbError propagates; the static
    // initializer in statement is then left unset and is tried again on the next call.
    const Table* goods = Schema::account().table(QStringLiteral("TGoods"));
    if (!goods)
        throw DbError(QStringLiteral("unknown table TGoods"));
    // Blob columns are skipped, and every other column is qualified with the table name.
    for (const Column& c : goods->columns)
        if (c.type != ColumnType::Blob)
            selected << QStringLiteral("TGoods.") + c.name;
    selected << QStringLiteral("b.TypeName") << QStringLiteral("b.TypeGroup") << QStringLiteral("b.TypeCode");
    return selected.join(QStringLiteral(", "));
}

// The text fields accept copies into the handed-back map, each converted to a string, so a null
// column arrives as an empty string.
const QStringList kTextValues = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"),
    QStringLiteral("GoodsModel"), QStringLiteral("GoodsUnits"), QStringLiteral("GoodsBarcode"), QStringLiteral("GoodsSafety"),
    QStringLiteral("GoodsClientCode"), QStringLiteral("GoodsSupplier"), QStringLiteral("GoodsProduct")};

} // namespace

GoodsPickerModel::GoodsPickerModel(Database& db, Messages& messages, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_results(std::make_unique<RecordSet>(db))
{
    // The result is only read and paged, never edited.
    m_results->setReadOnly(true);
    m_results->setBaseTable(QStringLiteral("TGoods"));
    m_results->setPacketRecords(0); // a page is read whole; the next page is another statement
}

GoodsPickerModel::~GoodsPickerModel() = default;

GoodsPickerModel::Statement GoodsPickerModel::statement(const QString& text, const QVariant& after, int rows) const
{
    // Computed once per process from the schema, so every model shares the same column list.
    static const QString columns = pickerColumns();
    const SqlDialect& dialect = m_db.dialect();
    Statement s;
    s.sql = QStringLiteral("SELECT ") + columns
        + QStringLiteral(" FROM TGoods LEFT JOIN DicType b ON b.TypeCode = TGoods.GoodsType AND b.TypeGroup = ?");
    s.values << QStringLiteral("商品");
    QStringList where;
    // Every goods has a name: an empty text lists them all.
    if (!text.isEmpty()) {
        // TextSearch returns the condition with its own placeholders, which are appended right
        // after the group value, in the order they appear in the SQL.
        const TextCondition c = TextSearch::contains(m_db, QStringLiteral("TGoods"), QStringLiteral("TGoods"),
            {QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel")}, text,
            TextSearch::Reading::FirstPage);
        where << c.sql;
        s.values << c.values;
    }
    // An invalid or null `after` means the first page; otherwise only rows strictly after the last
    // GoodsID read are taken, which pages correctly because the order is by GoodsID. For example,
    // after 120 the next page starts at the first GoodsID above 120.
    if (after.isValid() && !after.isNull()) {
        where << QStringLiteral("TGoods.GoodsID > ?");
        s.values << after;
    }
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The dialect supplies the row limit clause, kPageRows (50) unless the caller passes another
    // count.
    s.sql += QStringLiteral(" ORDER BY TGoods.GoodsID") + dialect.limit(rows);
    return s;
}

void GoodsPickerModel::search(const QString& text)
{
    // The statement is built before the old result is closed. A DbError is shown and returns
    // before m_text, m_more and the current row are changed.
    try {
        const Statement s = statement(text);
        m_results->close();
        m_results->setQuery(s.sql, s.values);
        m_results->open();
    } catch (const DbError& e) {
        m_messages.error(e.message());
        return;
    }
    m_text = text;
    // A full page means there may be more: 50 records turn m_more on, 49 end paging. A last page
    // of exactly 50 costs one empty fetchMore.
    m_more = m_results->recordCount() == kPageRows;
    // The first row becomes current and its default price fills the price editor; on an empty
    // result the row is -1 and the price is left as it was.
    setCurrentRow(m_results->recordCount() > 0 ? 0 : -1);
    Q_EMIT searched();
}

bool GoodsPickerModel::fetchMore()
{
    // There is nothing to continue from: either no more pages, or no last row to take a GoodsID
    // from.
    if (!m_more || m_results->recordCount() == 0)
        return false;
    const QVariant last = m_results->value(m_results->recordCount() - 1, QStringLiteral("GoodsID"));
    const Statement s = statement(m_text, last);
    // The page is read into its own record set and its rows are copied across, so a failed read
    // leaves the shown result untouched.
    RecordSet page(m_db);
    page.setPacketRecords(0);
    try {
        page.setQuery(s.sql, s.values);
        page.open();
    } catch (const DbError& e) {
        m_messages.error(e.message());
        return false;
    }
    for (int r = 0; r < page.recordCount(); ++r)
        m_results->appendStoredRecord(page.record(r));
    // This is the same page-full rule as in search: a page shorter than kPageRows ends paging.
    m_more = page.recordCount() == kPageRows;
    return page.recordCount() > 0;
}

void GoodsPickerModel::setCurrentRow(int row)
{
    // An out-of-range row, including any row of an empty result, becomes -1. The price is reseeded
    // only for a valid row, with a null default price counting as 0.0.
    m_row = (row >= 0 && row < m_results->recordCount()) ? row : -1;
    if (m_row >= 0) {
        const QVariant price = m_results->value(m_row, QStringLiteral("GoodsQDPrice"));
        m_price = price.isNull() ? 0.0 : price.toDouble();
    }
    // Emitted even for -1, so the screen can refresh the editors in every case.
    Q_EMIT editorsChanged();
}

std::optional<double> GoodsPickerModel::amount() const
{
    // The amount is empty when either editor is empty; price 2.5 and quantity 4 give 10.
    if (!m_price || !m_quantity)
        return std::nullopt;
    return *m_price * *m_quantity;
}

void GoodsPickerModel::setPrice(std::optional<double> price)
{
    m_price = price;
    Q_EMIT editorsChanged();
}

void GoodsPickerModel::setQuantity(std::optional<double> quantity)
{
    m_quantity = quantity;
    Q_EMIT editorsChanged();
}

void GoodsPickerModel::prepareDropDown()
{
    // Goes through setQuantity, so editorsChanged fires. The price is left for setCurrentRow to
    // set.
    setQuantity(1.0);
}

std::optional<QVariantMap> GoodsPickerModel::accept(int row)
{
    // A closed result (no search yet), or a row outside it, gives the message and no values.
    if (!m_results->isOpen() || row < 0 || row >= m_results->recordCount()) {
        m_messages.information(QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
        return std::nullopt;
    }
    QVariantMap v;
    for (const QString& name : kTextValues)
        v.insert(name, m_results->value(row, name).toString());
    // BillGoodsCode is handed back as well, holding the same goods code as GoodsCode.
    v.insert(QStringLiteral("BillGoodsCode"), v.value(QStringLiteral("GoodsCode")));
    // The price typed wins; an emptied price hands back the goods' default price.
    const QVariant defaultPrice = m_results->value(row, QStringLiteral("GoodsQDPrice"));
    // For example, an emptied price editor with a null default price hands back 0.0.
    v.insert(QStringLiteral("QuosPrice"), m_price ? *m_price : (defaultPrice.isNull() ? 0.0 : defaultPrice.toDouble()));
    // An empty quantity is left out of the map, so assignBackValues keeps the line's current
    // quantity.
    if (m_quantity)
        v.insert(QStringLiteral("QuosNumber"), *m_quantity);
    return v;
}

QVariantList GoodsPickerModel::assignBackValues(
    const QVariantMap& handed, const QStringList& fields, const std::function<QVariant(const QString&)>& current)
{
    QVariantList values;
    for (const QString& field : fields) {
        // An exact name match is tried first; otherwise a linear case-insensitive scan runs, so
        // the field goodsname finds GoodsName.
        auto it = handed.constFind(field);
        if (it == handed.cend()) // configured names may differ in case
            for (it = handed.cbegin(); it != handed.cend() && it.key().compare(field, Qt::CaseInsensitive) != 0; ++it) { }
        // There is always one value per field, in the order of `fields`. A field neither handed
        // back nor answered by `current` gets an invalid QVariant.
        values << (it != handed.cend() ? it.value() : (current ? current(field) : QVariant()));
    }
    return values;
}

} // namespace lumeno::quotes
