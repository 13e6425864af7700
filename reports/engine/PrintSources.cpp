/*
 * Builds the SQL statements of the datasets each print ID publishes and opens them read-only, with
 * no form involved. catalogue() is a map from print ID to sources that is built once and assembled
 * from helpers such as table, detail and document; printIds and printSources read it. PrintData
 * takes the first source as the list and narrows it with filters checked against the schema. It
 * runs every other source against that filtered list, applies any completion registered under the
 * dataset's name, and publishes the record sets. PrintData owns those record sets, so what it
 * publishes is usable only while it lives.
 */
#include "reports/engine/PrintSources.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <map>

namespace lumeno::reports {

namespace {

using Sources = QList<PrintSource>;

PrintSource table(const QString& name, const QString& tableName, const QString& order)
{
    // The fields follow PrintSource's order: name, select, params, tables, order, then empty link
    // and master columns, which makes the result a list rather than a detail.
    return PrintSource{name, QStringLiteral("SELECT * FROM ") + tableName, {}, {tableName}, order, {}, {}};
}

PrintSource detail(
    const QString& name, const QString& tableName, const QString& link, const QString& master, const QString& order)
{
    // A detail reads the whole table here; PrintData later keeps only the rows whose link column
    // matches a master-column value of the filtered list.
    PrintSource s = table(name, tableName, order);
    s.linkColumn = link;
    s.masterColumn = master;
    return s;
}

// The partners of one kind with the name of their type, as the client and supplier lists read them.
PrintSource partners(const QString& name, const QString& flag)
{
    // The flag is bound twice because the statement has two placeholders, DicType's TypeGroup and
    // then TClient.ClientFlag, in that order.
    return PrintSource{name,
        QStringLiteral("SELECT TClient.*, b.TypeName FROM TClient LEFT JOIN (SELECT TypeCode, TypeName FROM DicType "
                       "WHERE TypeGroup = ?) b ON TClient.ClientType = b.TypeCode WHERE TClient.ClientFlag = ?"),
        {flag, flag}, {QStringLiteral("TClient")}, QStringLiteral("ClientCode"), {}, {}};
}

// The quote or contract editor: the headers with their partner, the items and the components
// with their goods, and (quotes) the build-up rows or (contracts) payments and warnings.
Sources document(const QString& flag, const QString& list, const QString& items, const QString& parts)
{
    // Items and components share one statement ending in "WHERE TQuos.ItemID ". Items append "= 0"
    // and components "> 0", and both link QuosACode to the list's QuoACode.
    const QString lines
        = QStringLiteral("SELECT TQuos.*, TGoods.GoodsName, TGoods.GoodsSpec, TGoods.GoodsModel, TGoods.GoodsUnits "
                         "FROM TQuos LEFT JOIN TGoods ON TQuos.BillGoodsCode = TGoods.GoodsCode WHERE TQuos.ItemID ");
    const QStringList lineTables = {QStringLiteral("TQuos"), QStringLiteral("TGoods")};
    const QString lineOrder = QStringLiteral("QuosACode, ItemID, QuosShowID, QuosItemID");
    return {
        PrintSource{list,
            QStringLiteral(
                "SELECT * FROM TQuo LEFT JOIN TClient ON TClient.ClientCode = TQuo.BillClientCode WHERE TQuo.QuoFlag = ?"),
            {flag}, {QStringLiteral("TQuo"), QStringLiteral("TClient")}, QStringLiteral("QuoDate DESC, QuoID DESC"), {}, {}},
        PrintSource{items, lines + QStringLiteral("= 0"), {}, lineTables, lineOrder, QStringLiteral("QuosACode"),
            QStringLiteral("QuoACode")},
        PrintSource{parts, lines + QStringLiteral("> 0"), {}, lineTables, lineOrder, QStringLiteral("QuosACode"),
            QStringLiteral("QuoACode")},
    };
}

Sources quoteEditor()
{
    // Quotes add two details linked to the list's QuoACode: the raw TPlusCharge rows, and the
    // build-up lines, whose statement gives eleven rows per TPlusCharge row.
    Sources s = document(
        QStringLiteral("报价单"), QStringLiteral("报价列表"), QStringLiteral("报价项目"), QStringLiteral("报价项目构件"));
    s << detail(QStringLiteral("项目参数"), QStringLiteral("TPlusCharge"), QStringLiteral("QuosACode"),
        QStringLiteral("QuoACode"), QStringLiteral("ItemID"));
    s << PrintSource{QString::fromUtf8(kBuildUpLinesDataset), buildUpLinesSelect(), {},
        {QStringLiteral("TPlusCharge"), QStringLiteral("DicFjCaption")}, QStringLiteral("QuosACode, ItemID, LineNo"),
        QStringLiteral("QuosACode"), QStringLiteral("QuoACode")};
    return s;
}

std::map<QString, PrintCompletion>& completions()
{
    // One map for the whole process, created on first use. Its keys compare exactly, unlike the
    // case-insensitive names in ReportDataSources.
    static std::map<QString, PrintCompletion> all;
    return all;
}

Sources contractEditor()
{
    // Contracts reuse document's three sources under their own flag and names, then add the
    // payments and the warnings, both linked by QuoACode.
    Sources s = document(
        QStringLiteral("合同"), QStringLiteral("合同列表"), QStringLiteral("合同项目"), QStringLiteral("合同项目构件"));
    s << detail(QStringLiteral("合同收付款列表"), QStringLiteral("TPactPAndRs"), QStringLiteral("QuoACode"),
        QStringLiteral("QuoACode"), QStringLiteral("QuoACode, PprID"))
      << detail(QStringLiteral("预警明细表"), QStringLiteral("TPactWarning"), QStringLiteral("QuoACode"),
             QStringLiteral("QuoACode"), QStringLiteral("QuoACode, PwID"));
    return s;
}

// The quote and contract searches: one row per line, with the header's partner and the goods.
PrintSource documentSearch(const QString& name, const QString& flag)
{
    return PrintSource{name,
        QStringLiteral(
            "SELECT b.*, TQuos.QuosItemID, TQuos.ItemID, TQuos.QuosShowID, TQuos.BillGoodsCode, TQuos.QuosGoodsName, "
            "TQuos.QuosPrice, TQuos.QuosNumber, TQuos.QuosMoney, TGoods.GoodsName, TGoods.GoodsSpec, TGoods.GoodsUnits "
            "FROM (SELECT QuoFlag, ClientName, ClientCode, QuoDate, QuoACode, QuoOperation, QuoDeliverMode, "
            "QuoDeliverPlace, QuoPayMode, QuoPayPlace, Quoter, QuoTitle, QuoSCode, QuoType, QuoEstate, QuoMaker "
            "FROM TQuo LEFT JOIN TClient ON TQuo.BillClientCode = TClient.ClientCode) b "
            "LEFT JOIN TQuos ON b.QuoACode = TQuos.QuosACode LEFT JOIN TGoods ON TQuos.BillGoodsCode = TGoods.GoodsCode "
            "WHERE b.QuoFlag = ?"),
        {flag}, {QStringLiteral("TQuo"), QStringLiteral("TClient"), QStringLiteral("TQuos"), QStringLiteral("TGoods")},
        QStringLiteral("QuoDate DESC, QuoACode, ItemID, QuosShowID, QuosItemID"), {}, {}};
}

// A register whose search publishes its result under another name: both names, one statement.
Sources registerAndSearch(const QString& name, const QString& searchName, const QString& tableName, const QString& order)
{
    // Both entries carry the same statement text. PrintData treats a link-less source whose select
    // equals the list's as the filtered list itself.
    return {table(name, tableName, order), table(searchName, tableName, order)};
}

const QString kDispatchSearch = QStringLiteral("货物寄送查询结果");

const std::map<int, Sources>& catalogue()
{
    // The lambda runs once, on the first call. Several IDs hold sources built by the same helper,
    // and an ID without an entry, such as 23, gives an empty list from printSources.
    static const std::map<int, Sources> all = [] {
        std::map<int, Sources> c;
        c[0] = {PrintSource{QStringLiteral("商品明细表"),
            QStringLiteral("SELECT TGoods.*, b.TypeName FROM TGoods LEFT JOIN (SELECT TypeCode, TypeName FROM DicType "
                           "WHERE TypeGroup = ?) b ON TGoods.GoodsType = b.TypeCode"),
            {QStringLiteral("商品")}, {QStringLiteral("TGoods")}, QStringLiteral("GoodsCode"), {}, {}}};
        c[1] = {table(QStringLiteral("用车登记表"), QStringLiteral("TPrivateCar"), QStringLiteral("PCarDate, PCarCode"))};
        c[2] = registerAndSearch(
            QStringLiteral("货物寄送单明细表"), kDispatchSearch, QStringLiteral("TSend"), QStringLiteral("SendDate, SendCode"));
        c[3] = {partners(QStringLiteral("客户明细表"), QStringLiteral("客户")),
            partners(QStringLiteral("供应商明细表"), QStringLiteral("供应商"))};
        c[4] = {partners(QStringLiteral("供应商明细表"), QStringLiteral("供应商"))};
        c[5] = quoteEditor();
        c[6] = quoteEditor();
        c[7] = {documentSearch(QStringLiteral("报价查询结果"), QStringLiteral("报价单"))};
        c[8] = registerAndSearch(
            QStringLiteral("联络函"), kDispatchSearch, QStringLiteral("TContactLetter"), QStringLiteral("CLDate, CLCode"));
        c[9] = registerAndSearch(
            QStringLiteral("票据列表"), kDispatchSearch, QStringLiteral("TCheck"), QStringLiteral("PjDate, PjACode"));
        c[10] = {table(QStringLiteral("发票签收列表"), QStringLiteral("TSignInvoice"), QStringLiteral("SiDate, SiCode")),
            detail(QStringLiteral("发票签收明细表"), QStringLiteral("TSignInvoices"), QStringLiteral("SiCode"),
                QStringLiteral("SiCode"), QStringLiteral("SiCode, SisID"))};
        c[11] = {table(QStringLiteral("收支登记列表"), QStringLiteral("TPayAndRec"), QStringLiteral("PrDate, PrCode")),
            detail(QStringLiteral("收支登记明细表"), QStringLiteral("TPayAndRecs"), QStringLiteral("PrCode"),
                QStringLiteral("PrCode"), QStringLiteral("PrCode, PrsID"))};
        c[12] = {table(QStringLiteral("标签列表"), QStringLiteral("TLabel"), QStringLiteral("LbID"))};
        c[13] = {table(QStringLiteral("工卡列表"), QStringLiteral("TEAD"), QStringLiteral("EadCardID, EadID"))};
        c[14] = registerAndSearch(
            QStringLiteral("请假登记表"), kDispatchSearch, QStringLiteral("TLeave"), QStringLiteral("LDate, LCode"));
        c[15] = registerAndSearch(
            QStringLiteral("出差申请列表"), kDispatchSearch, QStringLiteral("TTravel"), QStringLiteral("TDate, TCode"));
        c[16] = {table(QStringLiteral("物料申购列表"), QStringLiteral("TStockList"), QStringLiteral("SlDate, SlCode")),
            detail(QStringLiteral("物料申购明细表"), QStringLiteral("TStockLists"), QStringLiteral("SlCode"),
                QStringLiteral("SlCode"), QStringLiteral("SlCode, SlsID"))};
        c[17] = contractEditor();
        c[18] = contractEditor();
        c[19] = {documentSearch(QStringLiteral("合同查询结果"), QStringLiteral("合同"))};
        c[20] = registerAndSearch(QStringLiteral("样品需求列表"), QStringLiteral("样品需求查询结果"), QStringLiteral("TSample"),
            QStringLiteral("SpDate, SpCode"));
        c[21] = contractEditor();
        c[25] = contractEditor(); // the contract's warnings
        c[22] = {PrintSource{QStringLiteral("收支查询结果"),
            QStringLiteral("SELECT TPayAndRec.*, TPayAndRecs.PrsID, TPayAndRecs.PrsSummary, TPayAndRecs.PrsMoney, "
                           "TPayAndRecs.PrsMemo FROM TPayAndRec LEFT JOIN TPayAndRecs ON TPayAndRec.PrCode = TPayAndRecs.PrCode"),
            {}, {QStringLiteral("TPayAndRec"), QStringLiteral("TPayAndRecs")}, QStringLiteral("PrDate, PrCode, PrsID"), {}, {}}};
        c[24] = {table(QStringLiteral("单据核销列表"), QStringLiteral("TWriteOffsBill"), QStringLiteral("WobDate, WobACode"))};
        return c;
    }();
    return all;
}

// A filter's text in the type of its column, so that both engines compare like with like.
QVariant typedValue(const QString& text, db::ColumnType type, const QString& column)
{
    using db::ColumnType;
    // Only the numeric, boolean and date types are checked; every other type except Blob passes
    // the text through unchanged. For example, "12a" on an Int column fails toLongLong, so ok is
    // false and a DbError names both the text and the column.
    bool ok = true;
    QVariant v;
    switch (type) {
    case ColumnType::Id:
    case ColumnType::Int:
    case ColumnType::BigInt:
        v = text.toLongLong(&ok);
        break;
    case ColumnType::Number:
    case ColumnType::Float:
        v = text.toDouble(&ok);
        break;
    case ColumnType::Bool:
        // Only "0" and "1" are accepted; "true" or "2" is refused rather than read as false.
        ok = text == u"0" || text == u"1";
        v = text == u"1";
        break;
    case ColumnType::Date:
        // The text must be in ISO form, such as yyyy-MM-dd; any other form gives an invalid QDate
        // and the error below.
        v = QDate::fromString(text, Qt::ISODate);
        ok = v.toDate().isValid();
        break;
    case ColumnType::DateTime:
        v = QDateTime::fromString(text, Qt::ISODate);
        ok = v.toDateTime().isValid();
        break;
    case ColumnType::Blob:
        throw db::DbError(QStringLiteral("the column %1 holds binary data and cannot be a filter").arg(column));
    default:
        v = text;
        break;
    }
    if (!ok)
        throw db::DbError(QStringLiteral("%1 is not a value of the column %2").arg(text, column));
    return v;
}

} // namespace

QString buildUpLinesSelect()
{
    // Column names are the table's own, numbered 1 ... 11; nothing here comes from outside.
    QString caption, source, rate, amount, remark, numbers;
    for (int line = 1; line <= 11; ++line) {
        const QString when = QStringLiteral(" WHEN %1 THEN ").arg(line);
        const QString two = QStringLiteral("%1").arg(line, 2, 10, QChar(u'0'));
        caption += when + QStringLiteral("c.FjXM") + two;
        source += when + QStringLiteral("c.FjLY") + two;
        rate += when + (line == 1 ? QStringLiteral("NULL") : QStringLiteral("p.PP%1").arg(line));
        amount += when + (line == 1 ? QStringLiteral("p.QuosCost") : QStringLiteral("p.PP%1Money").arg(line));
        remark += when + QStringLiteral("p.Remark") + two;
        // The numbers form an inline table of LineNo 1 to 11 joined by UNION ALL; the CROSS JOIN
        // below turns each TPlusCharge row into eleven rows.
        numbers += (line > 1 ? QStringLiteral(" UNION ALL ") : QString()) + QStringLiteral("SELECT %1 AS LineNo").arg(line);
    }
    const QString pick = QStringLiteral("CASE n.LineNo");
    return QStringLiteral("SELECT p.PcID, p.QuosACode, p.ItemID, n.LineNo, ") + pick + caption
        + QStringLiteral(" END AS LineCaption, ") + pick + source + QStringLiteral(" END AS LineSource, ") + pick + rate
        + QStringLiteral(" END AS LineRate, ") + pick + amount + QStringLiteral(" END AS LineAmount, ") + pick + remark
        + QStringLiteral(" END AS LineRemark, CASE n.LineNo WHEN 4 THEN p.KeTi END AS LineHousing, "
                         "CAST(NULL AS TEXT) AS LineExplanation FROM TPlusCharge p CROSS JOIN (")
        + numbers + QStringLiteral(") n LEFT JOIN DicFjCaption c ON c.FjID = (SELECT MIN(FjID) FROM DicFjCaption)");
}

void setPrintCompletion(const QString& dataset, PrintCompletion completion)
{
    // An earlier completion under the same name is replaced.
    completions()[dataset] = std::move(completion);
}

PrintCompletion printCompletion(const QString& dataset)
{
    const auto it = completions().find(dataset);
    // An unknown dataset gives an empty std::function, which tests false, so PrintData skips it.
    return it == completions().end() ? PrintCompletion{} : it->second;
}

QList<int> printIds()
{
    QList<int> ids;
    // std::map iterates in key order, so the IDs come out ascending.
    for (const auto& [id, sources] : catalogue())
        ids << id;
    return ids;
}

QList<PrintSource> printSources(int printId)
{
    const auto it = catalogue().find(printId);
    return it == catalogue().end() ? QList<PrintSource>{} : it->second;
}

std::optional<PrintEntry> readPrintEntry(db::Database& db, int printId, int mniID)
{
    // When several rows match, the ORDER BY and the single next() take the row with the smallest
    // PrintsID.
    db::Query q(db,
        QStringLiteral("SELECT mniCaption, mniFr3Name, mniFr3file, mniCurrent FROM DicPrints WHERE PrintID = ? AND mniID = ? "
                       "ORDER BY PrintsID"));
    q.bind(printId).bind(mniID).exec();
    if (!q.next())
        return std::nullopt;
    // mniCurrent counts as set when it reads as a non-zero integer or as "true" in any case: "1"
    // and "TRUE" give true, "yes" gives false.
    return PrintEntry{printId, mniID, q.value(0).toString(), q.value(1).toString(), q.value(2).toByteArray(),
        q.value(3).toInt() != 0 || q.value(3).toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0};
}

QString cannotPrintText(const PrintEntry& entry, const QString& reason)
{
    // Without a caption the entry is named by its numbers, so print ID 5 with mniID 2 gives "5-2".
    // The file name is added in full-width parentheses only when it is present.
    const QString caption = entry.caption.isEmpty() ? QStringLiteral("%1-%2").arg(entry.printId).arg(entry.mniID) : entry.caption;
    const QString what = entry.fileName.isEmpty() ? QStringLiteral("报表“%1”").arg(caption)
                                                  : QStringLiteral("报表“%1”（%2）").arg(caption, entry.fileName);
    return QStringLiteral("%1无法打印：%2").arg(what, reason);
}

PrintData::PrintData(db::Database& db, int printId, const QList<PrintFilter>& filters, const QString& operatorName)
{
    const QList<PrintSource> all = printSources(printId);
    // An ID with no sources throws before anything is opened.
    if (all.isEmpty())
        throw db::DbError(QStringLiteral("no form prints with the print ID %1").arg(printId));
    const PrintSource& list = all.first();

    // The list's condition, its column names taken from the schema, never from the command line.
    QString where;
    QVariantList whereParams;
    const db::Schema& schema = *db.schema();
    for (const PrintFilter& f : filters) {
        const db::Column* column = nullptr;
        // The column is taken from the first of the list's tables whose schema holds it, and the
        // schema's name is written into the SQL rather than the filter's text.
        for (const QString& t : list.tables) {
            if (const db::Table* tableDef = schema.table(t))
                column = column ? column : tableDef->column(f.column);
        }
        if (!column)
            throw db::DbError(QStringLiteral("%1 is not a column of the %2 list (%3)")
                                  .arg(f.column, list.name, list.tables.join(QStringLiteral(", "))));
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QStringLiteral("r.") + column->name
            + QStringLiteral(" = ?");
        whereParams << typedValue(f.value, column->type, column->name);
    }

    // The filtered list as a FROM clause, used for the list itself and inside every detail's IN
    // subquery.
    const QString listFrom = QStringLiteral("(") + list.select + QStringLiteral(") r") + where;
    for (const PrintSource& s : all) {
        QString sql;
        QVariantList params = s.params;
        // The first source, and any link-less source with exactly the list's statement text, reads
        // the filtered list. Its parameters are the list's own followed by the filter values,
        // matching the order of the placeholders.
        if (&s == &all.first() || (s.linkColumn.isEmpty() && s.select == list.select)) {
            sql = QStringLiteral("SELECT * FROM ") + listFrom;
            params = list.params + whereParams;
        } else if (s.linkColumn.isEmpty()) {
            // Another form printing with the same menu (the supplier dialog under the client
            // list's ID): its own rows, which the list's filter does not narrow.
            sql = QStringLiteral("SELECT * FROM (") + s.select + QStringLiteral(") o");
        } else {
            // The detail's own parameters come first because its select comes before the subquery
            // in the text.
            sql = QStringLiteral("SELECT * FROM (") + s.select + QStringLiteral(") d WHERE d.") + s.linkColumn
                + QStringLiteral(" IN (SELECT r.") + s.masterColumn + QStringLiteral(" FROM ") + listFrom + u')';
            params << list.params << whereParams;
        }
        if (!s.order.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + s.order;
        // The completion runs on the opened rows before they are published; m_list keeps the first
        // source's record set for listRows.
        db::RecordSet& rs = open(db, sql, params);
        if (const PrintCompletion complete = printCompletion(s.name))
            complete(db, rs);
        if (!m_list)
            m_list = &rs;
        m_sources.publish(s.name, rs);
    }
    // These are published after the form's datasets, so a form dataset with either name would be
    // replaced. An empty operator name reads the Admin operator.
    m_sources.publish(companyDataset(), open(db, QStringLiteral("SELECT * FROM DicComp ORDER BY CompID"), {}));
    m_sources.publish(operatorDataset(),
        open(db,
            QStringLiteral(
                "SELECT OperatorCode, OperatorName, OperatorRole, OperatorDept, OperatorTel, OperatorFax, OperatorMail, "
                "OperatorIM, OperatorMP, OperatorRemark FROM DicOperator WHERE OperatorName = ? AND OperatorType = ?"),
            {operatorName.isEmpty() ? QStringLiteral("Admin") : operatorName, QStringLiteral("操作员")}));
}

PrintData::~PrintData() = default;

int PrintData::listRows() const
{
    return m_list ? m_list->recordCount() : 0;
}

db::RecordSet& PrintData::open(db::Database& db, const QString& sql, const QVariantList& params)
{
    // m_recordSets holds each record set, so the returned reference and the datasets published
    // from it stay valid while this PrintData lives.
    auto rs = std::make_shared<db::RecordSet>(db);
    rs->setQuery(sql, params);
    rs->setPacketRecords(0);
    rs->setReadOnly(true);
    rs->open();
    m_recordSets << rs;
    return *rs;
}

} // namespace lumeno::reports
