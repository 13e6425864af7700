/*
 * Builds and runs the search and locate statements over quotes. DocumentFinder holds the typed
 * criteria, the date range and the result, and its subclasses supply statement(): each starts with
 * a fixed select and flag condition, appendCriteria then adds one bound condition per non-empty
 * criterion and the date range, and the subclass adds its visibility condition and ordering. find
 * runs the statement and reads the total match count from a window column repeated on every row.
 * DocumentSearch joins lines, goods and the maker's operator row and checks the print, view and
 * export rights; DocumentLocate reads headers only.
 */
#include "quotes/search/DocumentFinder.h"

#include "kernel/config/Lookups.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"

#include <QSet>

namespace lumeno::quotes {

using namespace lumeno::db;

namespace {

// The name of the window column that repeats the total count on every row.
const QString kTotal = QStringLiteral("RecordTotal");

// The header columns of a search row, then every column of the line, its goods and the maker's
// operator row but its secret columns; a name already taken is not selected again.
QString searchColumns()
{
    QStringList selected;
    QSet<QString> names;
    // add keeps only the first column of each name, compared case-insensitively, so a later
    // table's column with a name already selected is skipped and each result field name is unique.
    auto add = [&](const QString& table, const QString& column) {
        if (names.contains(column.toLower()))
            return;
        names.insert(column.toLower());
        selected << table + u'.' + column;
    };
    // Header and partner columns are added first, so they win any name clash with the line, goods
    // and operator tables.
    add(QStringLiteral("TQuo"), QStringLiteral("QuoFlag"));
    add(QStringLiteral("TClient"), QStringLiteral("ClientName"));
    add(QStringLiteral("TClient"), QStringLiteral("ClientCode"));
    for (const char* column : {"QuoDate", "QuoACode", "QuoOperation", "QuoDeliverMode", "QuoDeliverPlace", "QuoPayMode",
             "QuoPayPlace", "Quoter", "QuoTitle", "QuoSCode", "QuoType", "QuoEstate", "QuoMaker"})
        add(QStringLiteral("TQuo"), QLatin1String(column));
    // the header's free fields, which the result grid's configuration can show
    for (int i = 1; i <= 12; ++i)
        add(QStringLiteral("TQuo"), QStringLiteral("QuoText%1").arg(i, 2, 10, QLatin1Char('0')));
    // Numbers are padded to two digits: 1 gives QuoText01 or QuoNumber01.
    for (int i = 1; i <= 6; ++i)
        add(QStringLiteral("TQuo"), QStringLiteral("QuoNumber%1").arg(i, 2, 10, QLatin1Char('0')));
    const Schema& schema = Schema::account();
    for (const char* table : {"TQuos", "TGoods", "DicOperator"}) {
        const Table* t = schema.table(QLatin1String(table));
        // A missing table throws, and the static initializer in statement then stays unset and is
        // tried again on the next call.
        if (!t)
            throw DbError(QStringLiteral("unknown table %1").arg(QLatin1String(table)));
        // Columns flagged secret are never selected.
        for (const Column& c : t->columns)
            if (!c.secret)
                add(t->name, c.name);
    }
    return selected.join(QStringLiteral(", "));
}

} // namespace

DocumentFinder::DocumentFinder(const DocumentSearchIds& ids, const QStringList& columns, Database& db, Session& session,
    AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_ids(ids)
    , m_columns(columns)
    , m_db(db)
    , m_session(session)
    , m_noAuthority(std::move(noAuthority))
    , m_results(std::make_unique<RecordSet>(db))
{
    m_results->setReadOnly(true);
    // Every column the finder takes must have a criterion; a bad configuration throws here, so
    // later lookups by column always find one.
    for (const QString& column : m_columns)
        if (!m_ids.criterion(column))
            throw DbError(QStringLiteral("no criterion %1").arg(column));
}

DocumentFinder::~DocumentFinder() = default;

bool DocumentFinder::denied(const QString& code, bool logged) const
{
    // An empty code is never denied, and nothing is denied when no check was supplied; `logged` is
    // passed through to the check.
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, logged);
}

void DocumentFinder::setCriterion(const QString& column, const QString& text)
{
    // Unknown columns are dropped. An empty text is stored, but appendCriteria skips it.
    if (m_columns.contains(column))
        m_criteria.insert(column, text);
}

void DocumentFinder::resetDates(const QDateTime& now)
{
    // The range covers the day 30 days back through today, with the time of day dropped.
    m_from = now.addDays(-30).date();
    m_to = now.date();
}

void DocumentFinder::appendCriteria(Statement& s) const
{
    for (const QString& column : m_columns) {
        const QString text = m_criteria.value(column);
        if (text.isEmpty())
            continue;
        // "<table>.<column>": the table is read under its own name
        const QString expression = m_ids.criterion(column)->expression;
        // The expression's first part is the table, used both as the table searched and as its
        // alias in the condition.
        const QString table = expression.section(u'.', 0, 0);
        const TextCondition c = TextSearch::contains(m_db, table, table, expression.section(u'.', 1), text);
        // A partner or goods criterion is put as the codes it finds, so that the engine starts from
        // those few rows instead of reading every document through the outer joins; the codes
        // are unique, so the rows are those the joined condition gives.
        if (table == u"TClient") {
            s.sql += QStringLiteral(" AND TQuo.BillClientCode IN (SELECT TClient.ClientCode FROM TClient WHERE ") + c.sql + u')';
            s.values << c.values;
        } else if (table == u"TGoods") {
            // The goods subquery is used twice: once to pick documents having a matching line, and
            // once to keep only those matching lines. Its values are therefore bound twice, in
            // that order.
            const QString goods = QStringLiteral("(SELECT TGoods.GoodsCode FROM TGoods WHERE ") + c.sql + u')';
            s.sql += QStringLiteral(" AND TQuo.QuoACode IN (SELECT TQuos.QuosACode FROM TQuos WHERE TQuos.BillGoodsCode IN ")
                + goods + QStringLiteral(") AND TQuos.BillGoodsCode IN ") + goods;
            s.values << c.values << c.values;
        } else {
            // Conditions on any other table are appended as they stand.
            s.sql += QStringLiteral(" AND ") + c.sql;
            s.values << c.values;
        }
    }
    // Equal dates need no condition of their own: the range is that one day.
    const QString date = QStringLiteral("TQuo.QuoDate");
    // Each bound may be invalid: two valid bounds give an inclusive BETWEEN, one gives a one-sided
    // comparison, and none adds nothing.
    if (m_from.isValid() && m_to.isValid()) {
        s.sql += QStringLiteral(" AND ") + date + QStringLiteral(" BETWEEN ? AND ?");
        s.values << m_from << m_to;
    } else if (m_from.isValid()) {
        s.sql += QStringLiteral(" AND ") + date + QStringLiteral(" >= ?");
        s.values << m_from;
    } else if (m_to.isValid()) {
        s.sql += QStringLiteral(" AND ") + date + QStringLiteral(" <= ?");
        s.values << m_to;
    }
}

void DocumentFinder::find()
{
    const Statement s = statement();
    // The count is reset first, so statusText shows the no-count text if the query throws.
    m_count = -1;
    m_results->close();
    m_results->setQuery(s.sql, s.values);
    m_results->setPacketRecords(RecordSet::kDefaultPacketRecords);
    // Only the first packet is read after open, yet row 0's window count covers every match; an
    // empty result counts 0.
    m_results->open();
    // Every row carries the count of all of them: the status shows it before the rest is read.
    m_count = m_results->recordCount() > 0 ? m_results->value(0, kTotal).toInt() : 0;
}

QString DocumentFinder::statusText() const
{
    // A negative count means there has been no successful find yet.
    if (m_count < 0)
        return QStringLiteral("记录总数：");
    return QStringLiteral("符合条件的记录数为：") + QString::number(m_count);
}

QString DocumentFinder::codeAt(int row) const
{
    if (!m_results->isOpen() || row < 0 || row >= m_results->recordCount())
        return {};
    return m_results->value(row, QStringLiteral("QuoACode")).toString();
}

// ---------------------------------------------------------------------------------------------

namespace {

QStringList columnsOf(const DocumentSearchIds& ids)
{
    QStringList columns;
    // The search takes every configured criterion in its configured order, while locate takes its
    // own list.
    for (const SearchCriterion& c : ids.criteria)
        columns << c.editor.column;
    return columns;
}

} // namespace

DocumentSearch::DocumentSearch(
    const DocumentSearchIds& ids, Database& db, Session& session, AuthorityCheck noAuthority, QObject* parent)
    : DocumentFinder(ids, columnsOf(ids), db, session, std::move(noAuthority), parent)
{
}

DocumentFinder::Statement DocumentSearch::statement() const
{
    // Built once from the schema and shared by every search.
    static const QString columns = searchColumns();
    Statement s;
    // The operator row is joined within its type: a role may carry an operator's name.
    s.sql = QStringLiteral("SELECT ") + columns + QStringLiteral(", COUNT(*) OVER () AS ") + kTotal
        + QStringLiteral(" FROM TQuo"
                         " LEFT JOIN TClient ON TClient.ClientCode = TQuo.BillClientCode"
                         " LEFT JOIN TQuos ON TQuos.QuosACode = TQuo.QuoACode"
                         " LEFT JOIN TGoods ON TGoods.GoodsCode = TQuos.BillGoodsCode"
                         " LEFT JOIN DicOperator ON DicOperator.OperatorName = TQuo.QuoMaker"
                         " AND DicOperator.OperatorType = ?"
                         " WHERE TQuo.QuoFlag = ?");
    // Values are bound in placeholder order: the operator type for the join, then the flag, then
    // appendCriteria's values.
    s.values << QStringLiteral("操作员") << m_ids.flag;
    appendCriteria(s);
    // Without the all-documents right, two cases follow. If the department right is also denied,
    // or the operator has no department, only the operator's own documents are kept. Otherwise the
    // documents whose maker's operator row is in the operator's department are kept.
    if (denied(m_ids.allCode, false)) {
        // Without a department there is no one to share with: the operator's own documents.
        if (denied(m_ids.deptCode, false) || m_session.CurOperatorDept.isEmpty()) {
            s.sql += QStringLiteral(" AND TQuo.QuoMaker = ?");
            s.values << m_session.CurOperatorName;
        } else {
            s.sql += QStringLiteral(" AND DicOperator.OperatorDept = ?");
            s.values << m_session.CurOperatorDept;
        }
    }
    s.sql += QStringLiteral(" ORDER BY TQuos.QuosItemID, TQuo.QuoID");
    return s;
}

bool DocumentSearch::printAllowed() const
{
    // The check here is not logged.
    return !denied(m_ids.printCode, false);
}

QString DocumentSearch::viewCode(int row)
{
    // An empty code returns before the logged check, so nothing is logged for a missing row.
    if (codeAt(row).isEmpty() || denied(m_ids.viewCode, true))
        return {};
    return codeAt(row);
}

bool DocumentSearch::exportAllowed()
{
    return !denied(m_ids.exportCode, true);
}

// ---------------------------------------------------------------------------------------------

DocumentLocate::DocumentLocate(
    const DocumentSearchIds& ids, Database& db, Session& session, AuthorityCheck noAuthority, QObject* parent)
    : DocumentFinder(ids, ids.locateCriteria, db, session, std::move(noAuthority), parent)
{
    // Locate's result is keyed by QuoACode, the code that chosenCode hands back.
    m_results->setBaseTable(QStringLiteral("TQuo"), {QStringLiteral("QuoACode")});
}

DocumentFinder::Statement DocumentLocate::statement() const
{
    Statement s;
    s.sql = QStringLiteral("SELECT TClient.ClientName, TClient.ClientCode, TQuo.QuoDate, TQuo.QuoACode, TQuo.QuoOperation,"
                           " TQuo.Quoter, TQuo.QuoTitle, TQuo.QuoSCode, TQuo.QuoType, TQuo.QuoEstate, COUNT(*) OVER () AS ")
        + kTotal
        + QStringLiteral(" FROM TQuo LEFT JOIN TClient ON TClient.ClientCode = TQuo.BillClientCode"
                         " WHERE TQuo.QuoFlag = ?");
    s.values << m_ids.flag;
    appendCriteria(s);
    // Without the list-all right, only the operator's own documents are kept.
    if (denied(m_ids.listAllCode, false)) {
        s.sql += QStringLiteral(" AND TQuo.QuoMaker = ?");
        s.values << m_session.CurOperatorName;
    }
    // Newest documents come first, with the ID ordering documents of the same date.
    s.sql += QStringLiteral(" ORDER BY TQuo.QuoDate DESC, TQuo.QuoID DESC");
    return s;
}

config::PartnerLookup DocumentLocate::clientNames(const QString& text) const
{
    return config::FillClientCombo(m_db, text, false, false, QString());
}

} // namespace lumeno::quotes
