/*
 * Builds and runs a register's search without a screen. Criteria typed per column and one date
 * pair per descriptor date range are kept in the controller. statement() turns them into a
 * parameterised SELECT over the register table (alias b), optionally joined to its lines (alias l)
 * and always left-joined to the maker's DicOperator row. find() opens that statement on the
 * read-only result set once refusal() has accepted every number criterion, and keeps it so
 * readFoundLines() can fetch the lines of exactly those records. The authority callback narrows
 * what is visible: without the all-records right only the operator's own or department's records
 * are found.
 */
#include "kernel/forms/SearchController.h"

#include "kernel/config/Lookups.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"

#include <QRegularExpression>

#include <cmath>

namespace lumeno::forms {

using namespace lumeno::db;

std::optional<double> parseTypedNumber(const QString& typed)
{
    QString text = typed;
    // Removes ordinary whitespace, no-break space, thin space, narrow no-break space and
    // apostrophes, all of which are accepted as group separators.
    text.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{2009}\\x{202F}']")));
    if (text.isEmpty())
        return std::nullopt;
    // Only one leading sign is taken off; a second sign stays in the text and fails the digit
    // check below.
    QString sign;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        sign = text.left(1);
        text.remove(0, 1);
    }
    const qsizetype dot = text.lastIndexOf(u'.');
    const qsizetype comma = text.lastIndexOf(u',');
    QChar decimal;
    // With both separators, the later one is the decimal. With dots alone, a single dot is decimal
    // and several group ("1.234.567"). With commas alone, one comma is decimal unless exactly
    // three characters follow it.
    if (dot >= 0 && comma >= 0)
        decimal = dot > comma ? u'.' : u',';
    else if (dot >= 0)
        decimal = text.count(u'.') == 1 ? u'.' : QChar();
    else if (comma >= 0)
        decimal = (text.count(u',') == 1 && text.size() - comma - 1 != 3) ? u',' : QChar();
    QString integer = text;
    QString fraction;
    if (!decimal.isNull()) {
        const qsizetype at = text.lastIndexOf(decimal);
        integer = text.left(at);
        fraction = text.mid(at + 1);
    }
    // The group separator is the other one of the pair; with no decimal, it is whichever separator
    // occurred, otherwise ','.
    const QChar group = decimal == u'.' ? u',' : (decimal == u',' ? u'.' : (dot >= 0 ? u'.' : u','));
    // Groups after the first hold exactly three digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The first group may be any length ("12345,678" passes), but an empty integer part fails, so
    // ".5" is refused while "5." reads as 5.
    const QStringList groups = integer.split(group);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups.at(i);
        if (!digits.match(g).hasMatch() || (i > 0 && g.size() != 3))
            return std::nullopt;
    }
    if (!decimal.isNull() && !fraction.isEmpty() && !digits.match(fraction).hasMatch())
        return std::nullopt;
    bool ok = false;
    const QString plain = sign + groups.join(QString()) + u'.' + (fraction.isEmpty() ? QStringLiteral("0") : fraction);
    const double value = plain.toDouble(&ok);
    // The finiteness check keeps an infinite result from a very long digit string out of the
    // criteria.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

SearchController::SearchController(const RegisterDescriptor& descriptor, Database& db, Session& session,
    RegisterController::AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_d(descriptor)
    , m_db(db)
    , m_session(session)
    , m_noAuthority(std::move(noAuthority))
    , m_results(std::make_unique<RecordSet>(db))
    , m_lines(std::make_unique<RecordSet>(db))
    , m_foundLines(std::make_unique<RecordSet>(db))
{
    // The descriptor is validated before anything reads it. m_dates gets one pair per date range,
    // all invalid (no condition) until resetDates or setDateRange fills them.
    m_d.validate();
    m_dates.resize(m_d.dateRanges().size());
    m_results->setReadOnly(true);
    m_lines->setReadOnly(true);
    m_foundLines->setReadOnly(true);
    m_results->setBaseTable(m_d.table); // never written: it names the key a result is found by again
}

SearchController::~SearchController() = default;

// An empty code is never denied, and with no callback nothing is denied; `logged` is passed
// through to the callback.
bool SearchController::denied(const QString& code, bool logged) const
{
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, logged);
}

void SearchController::setCriterion(const QString& column, const QString& text)
{
    // Stored as typed, replacing any earlier text; trimming happens only when the criteria are
    // used.
    m_criteria.insert(column, text);
}

// Ranges flagged lastThirtyDays span 30 days back to today, both ends included under BETWEEN.
// Every other range is cleared to invalid dates.
void SearchController::resetDates(const QDateTime& now)
{
    const QList<SearchDateRange> ranges = m_d.dateRanges();
    for (int i = 0; i < ranges.size(); ++i)
        m_dates[i] = ranges.at(i).lastThirtyDays ? qMakePair(now.addDays(-30).date(), now.date()) : qMakePair(QDate(), QDate());
}

void SearchController::setDateRange(int range, const QDate& from, const QDate& to)
{
    // An index outside the descriptor's ranges is ignored.
    if (range >= 0 && range < m_dates.size())
        m_dates[range] = {from, to};
}

namespace {

// A column that holds whole numbers (a count of copies): typed figures are compared whole.
bool isCountColumn(const QString& table, const QString& column)
{
    // An unknown table or column counts as an amount, not a count.
    const Table* t = Schema::account().table(table);
    const Column* c = t ? t->column(column) : nullptr;
    return c && (c->type == ColumnType::Int || c->type == ColumnType::BigInt);
}

// The maker's operator row beside the record, column by column: its secret columns (the
// password hash) are never read, and a name the record already has is not taken again.
QString operatorColumns(const Table* record)
{
    // Each name is prefixed with ", " so the result appends straight to a select list; it is empty
    // when the schema has no DicOperator table.
    QString columns;
    if (const Table* op = Schema::account().table(QStringLiteral("DicOperator")))
        for (const Column& c : op->columns)
            if (!c.secret && !(record && record->column(c.name)))
                columns += QStringLiteral(", DicOperator.") + c.name;
    return columns;
}

} // namespace

SearchController::Statement SearchController::statement() const
{
    Statement s;
    // Lines are joined only when the descriptor asks for it and has lines. Each record then
    // appears once per line, and the LEFT JOIN keeps records that have none.
    const Table* lineTable = m_d.searchJoinsLines && m_d.hasLines() ? Schema::account().table(m_d.lines.table) : nullptr;
    QString select = QStringLiteral("b.*") + operatorColumns(Schema::account().table(m_d.table));
    QString from = m_d.table + QStringLiteral(" b");
    if (lineTable) {
        // a row per line: the line's own columns beside the record's (its link is the code)
        for (const Column& c : lineTable->columns)
            if (c.name.compare(m_d.lines.linkColumn, Qt::CaseInsensitive) != 0)
                select += QStringLiteral(", l.") + c.name;
        from += QStringLiteral(" LEFT JOIN ") + m_d.lines.table + QStringLiteral(" l ON l.") + m_d.lines.linkColumn
            + QStringLiteral(" = b.") + m_d.codeColumn();
    }
    s.sql = QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from
        + QStringLiteral(" LEFT JOIN DicOperator ON DicOperator.OperatorName = b.") + m_d.makerColumn()
        + QStringLiteral(" WHERE 1=1");
    // Only columns the descriptor lists as search criteria are read; other keys in m_criteria add
    // nothing, and blank ones are skipped.
    for (const QString& column : m_d.searchCriteria) {
        const QString text = m_criteria.value(column).trimmed();
        if (text.isEmpty())
            continue;
        switch (m_d.match(column)) {
        case CriterionMatch::Contains: {
            const TextCondition c
                = TextSearch::contains(m_db, m_d.table, QStringLiteral("b"), column, text, TextSearch::Reading::FirstPage);
            // The condition's values are appended in the order of its placeholders, which keeps
            // s.values aligned with the statement.
            s.sql += QStringLiteral(" AND ") + c.sql;
            s.values << c.values;
        } break;
        case CriterionMatch::Presence:
            // Only "1" (IS NOT NULL) and "0" (IS NULL) add a condition; any other text is ignored.
            if (text == QStringLiteral("1") || text == QStringLiteral("0"))
                s.sql += QStringLiteral(" AND b.") + column
                    + (text == QStringLiteral("1") ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
            break;
        case CriterionMatch::Whole:
            s.sql += QStringLiteral(" AND b.") + column + QStringLiteral(" = ?");
            s.values << text;
            break;
        case CriterionMatch::Number:
            // Amounts are kept to the cent: the typed figure is compared to the cent; counts
            // are compared whole.
            if (const std::optional<double> number = parseTypedNumber(text)) {
                s.sql += QStringLiteral(" AND b.") + column + QStringLiteral(" = ?");
                if (isCountColumn(m_d.table, column))
                    s.values << qint64(std::llround(*number));
                else
                    s.values << std::round(*number * 100.0) / 100.0;
            }
            break;
        }
    }
    const QList<SearchDateRange> ranges = m_d.dateRanges();
    for (int i = 0; i < ranges.size(); ++i) {
        const QString date = QStringLiteral("b.") + ranges.at(i).column;
        const auto& [first, last] = m_dates.at(i);
        // Both dates give BETWEEN, one date gives an open-ended bound, and neither gives no
        // condition. The values follow the same order.
        if (first.isValid() && last.isValid()) {
            s.sql += QStringLiteral(" AND ") + date + QStringLiteral(" BETWEEN ? AND ?");
            s.values << first << last;
        } else if (first.isValid()) {
            s.sql += QStringLiteral(" AND ") + date + QStringLiteral(" >= ?");
            s.values << first;
        } else if (last.isValid()) {
            s.sql += QStringLiteral(" AND ") + date + QStringLiteral(" <= ?");
            s.values << last;
        }
    }
    // Without the all-records right the search sees only the current operator's records. It sees
    // the department's records instead when the register has a department level and the department
    // right is granted. The department comes from the record's own column if the descriptor names
    // one, otherwise from the maker's DicOperator row.
    if (denied(m_d.allRecordsCode, false)) {
        if (!m_d.departmentLevel || denied(m_d.deptRecordsCode, false)) {
            s.sql += QStringLiteral(" AND b.") + m_d.makerColumn() + QStringLiteral(" = ?");
            s.values << m_session.CurOperatorName;
        } else {
            s.sql += m_d.visibilityDeptColumn.isEmpty()
                ? QStringLiteral(" AND DicOperator.OperatorDept = ?")
                : QStringLiteral(" AND b.") + m_d.visibilityDeptColumn + QStringLiteral(" = ?");
            s.values << m_session.CurOperatorDept;
        }
    }
    const Table* table = Schema::account().table(m_d.table);
    // A descriptor order replaces the default of newest date first with the identity column as a
    // tie-break. Joined lines always keep their own order within a record.
    if (!m_d.searchOrder.isEmpty())
        s.sql += QStringLiteral(" ORDER BY ") + m_d.searchOrder;
    else
        s.sql += QStringLiteral(" ORDER BY b.") + m_d.dateColumn() + QStringLiteral(" DESC");
    if (m_d.searchOrder.isEmpty() && table && table->identity())
        s.sql += QStringLiteral(", b.") + table->identity()->name + QStringLiteral(" DESC");
    if (lineTable)
        s.sql += QStringLiteral(", l.") + m_d.lines.orderColumn;
    return s;
}

// Checks only Number criteria in descriptor order and returns the message for the first failure.
// An amount must parse; a count must parse and be whole. The caption comes from the column's
// editor, or else the column name. Its full-width colon is stripped so that the one appended is
// not doubled. The count message tells a non-whole number apart from a non-number.
QString SearchController::refusal() const
{
    for (const QString& column : m_d.searchCriteria) {
        const QString text = m_criteria.value(column).trimmed();
        if (text.isEmpty() || m_d.match(column) != CriterionMatch::Number)
            continue;
        const std::optional<double> number = parseTypedNumber(text);
        const bool count = isCountColumn(m_d.table, column);
        if (number && (!count || *number == std::floor(*number)))
            continue;
        const EditorSpec* spec = m_d.editor(column);
        QString caption = spec ? spec->caption : column;
        caption.remove(u'：');
        if (!count)
            return QStringLiteral("%1“%2”不是数字，请输入金额，例如 1234.50 或 1,234.50。")
                .arg(caption + QStringLiteral("："), text);
        return QStringLiteral("%1“%2”不是%3，请输入%4（整数），例如 2。")
            .arg(caption + QStringLiteral("："), text, number ? QStringLiteral("整数") : QStringLiteral("数字"), caption);
    }
    return {};
}

bool SearchController::find()
{
    if (!refusal().isEmpty())
        return false;
    const Statement s = statement();
    m_results->setQuery(s.sql, s.values);
    m_results->setPacketRecords(RecordSet::kDefaultPacketRecords);
    // the first packet planned for itself: newest first, the date index is walked
    m_results->setFirstPacketApart(true);
    m_results->open();
    // The statement is kept only once the result is open. Lines read for the previous search no
    // longer match it, so they are closed.
    m_found = s;
    m_foundLines->close();
    return true;
}

// Acts on the first partner criterion whose column matches case-insensitively. Blank text, or a
// lookup with no single match, empties the bank, account, fill and constant criteria and leaves
// the typed name alone. A single match replaces the name with the client's full name and reads the
// other columns from TClient. The returned list holds the partner column and every dependent
// column.
QStringList SearchController::lookUpPartner(const QString& column)
{
    for (const PartnerCriterion& p : std::as_const(m_d.partnerCriteria)) {
        if (p.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const QString typed = criterion(p.column).trimmed();
        QString bank, account, single;
        if (!typed.isEmpty()) {
            // the own-partner rights limit what is found, as in the register's partner boxes
            const config::PartnerLookup found = config::FillClientCombo(m_db, typed, !denied(QStringLiteral("S03B02B08"), false),
                !denied(QStringLiteral("S03B03B08"), false), m_session.CurOperatorName);
            if (found.single) {
                m_criteria.insert(p.column, found.text);
                if (!p.bankColumn.isEmpty())
                    bank = m_db.scalar(QStringLiteral("SELECT ClientBank FROM TClient WHERE ClientName = ?"), {found.text})
                               .toString();
                if (!p.accountColumn.isEmpty())
                    account = m_db.scalar(QStringLiteral("SELECT ClientZh FROM TClient WHERE ClientName = ?"), {found.text})
                                  .toString();
                single = found.text;
            }
        }
        QStringList changed = {p.column};
        if (!p.bankColumn.isEmpty()) {
            m_criteria.insert(p.bankColumn, bank);
            changed << p.bankColumn;
        }
        if (!p.accountColumn.isEmpty()) {
            m_criteria.insert(p.accountColumn, account);
            changed << p.accountColumn;
        }
        // the partner's own columns, names checked against the schema when validated
        for (const auto& [criterion, source] : p.fills) {
            m_criteria.insert(criterion,
                single.isEmpty()
                    ? QString()
                    : m_db.scalar(
                              QStringLiteral("SELECT ") + source + QStringLiteral(" FROM TClient WHERE ClientName = ?"), {single})
                          .toString());
            changed << criterion;
        }
        // Constants are written only for a single match, so they never describe a partner that was
        // not found.
        for (const auto& [criterion, text] : p.constants) {
            m_criteria.insert(criterion, single.isEmpty() ? QString() : text);
            changed << criterion;
        }
        return changed;
    }
    return {};
}

QStringList SearchController::runOwnAction(const QString& name)
{
    for (const OwnAction& action : std::as_const(m_d.ownActions)) {
        if (action.name != name || !action.criteria)
            continue;
        // The snapshot lets the change list be computed by comparison, whatever the action does to
        // the hash.
        const QHash<QString, QString> before = m_criteria;
        action.criteria(m_criteria);
        QStringList changed;
        for (auto it = m_criteria.cbegin(); it != m_criteria.cend(); ++it)
            if (before.value(it.key()) != it.value())
                changed << it.key();
        // A removed key counts only if it held text, because a missing key reads as empty. For
        // example, removing A:"x" reports A, while adding B:"" where B was absent reports nothing.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!m_criteria.contains(it.key()) && !it.value().isEmpty())
                changed << it.key();
        return changed;
    }
    return {};
}

void SearchController::readLines(int row)
{
    // Closed first so an invalid row or a register without lines leaves an empty set rather than a
    // previous record's lines.
    m_lines->close();
    if (!m_d.searchShowsLines || !m_d.hasLines() || !m_results->isOpen() || row < 0 || row >= m_results->recordCount())
        return;
    m_lines->setQuery(QStringLiteral("SELECT * FROM ") + m_d.lines.table + QStringLiteral(" WHERE ") + m_d.lines.linkColumn
            + QStringLiteral(" = ? ORDER BY ") + m_d.lines.orderColumn,
        {m_results->value(row, m_d.codeColumn()).toString()});
    m_lines->open();
    // All rows are fetched so the whole line list of the record is loaded at once.
    m_lines->fetchAll();
}

void SearchController::readFoundLines()
{
    m_foundLines->close();
    if (!m_d.hasLines() || !m_found)
        return;
    // the records of the last search, as it found them; names from the validated descriptor
    const QString link = QStringLiteral("l.") + m_d.lines.linkColumn;
    // Reuses the last search's SQL as a subquery with the same values, so the line set matches
    // what find() found. When that search joined lines its codes repeat, which IN tolerates.
    m_foundLines->setQuery(QStringLiteral("SELECT l.* FROM ") + m_d.lines.table + QStringLiteral(" l WHERE ") + link
            + QStringLiteral(" IN (SELECT f.") + m_d.codeColumn() + QStringLiteral(" FROM (") + m_found->sql
            + QStringLiteral(") f) ORDER BY ") + link + QStringLiteral(", l.") + m_d.lines.orderColumn,
        m_found->values);
    m_foundLines->open();
    m_foundLines->fetchAll();
}

bool SearchController::removeRow(int row)
{
    if (!m_results->isOpen() || row < 0 || row >= m_results->recordCount())
        return false;
    // Only the loaded result set forgets the row; later rows move up one index.
    m_results->forgetRecord(row);
    return true;
}

bool SearchController::printAllowed() const
{
    return !denied(m_d.searchPrintCode, false);
}

QString SearchController::viewCode(int row)
{
    // The row is checked before the logged authority check, so an invalid row never reaches the
    // callback.
    if (!m_results->isOpen() || row < 0 || row >= m_results->recordCount())
        return {};
    if (denied(m_d.viewCode, true))
        return {};
    return m_results->value(row, m_d.codeColumn()).toString();
}

} // namespace lumeno::forms
