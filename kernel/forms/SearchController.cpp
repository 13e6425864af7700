#include "kernel/forms/SearchController.h"

#include "kernel/db/Schema.h"

namespace lumeno::forms {

using namespace lumeno::db;

SearchController::SearchController(const RegisterDescriptor& descriptor, Database& db, Session& session,
    RegisterController::AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_d(descriptor)
    , m_db(db)
    , m_session(session)
    , m_noAuthority(std::move(noAuthority))
    , m_results(std::make_unique<RecordSet>(db))
{
    m_d.validate();
    m_results->setReadOnly(true);
    m_results->setBaseTable(m_d.table); // never written: it names the key a result is found by again
}

SearchController::~SearchController() = default;

bool SearchController::denied(const QString& code, bool logged) const
{
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, logged);
}

void SearchController::setCriterion(const QString& column, const QString& text)
{
    m_criteria.insert(column, text);
}

void SearchController::resetDates(const QDateTime& now)
{
    m_from = now.addDays(-30).date();
    m_to = now.date();
}

SearchController::Statement SearchController::statement() const
{
    const SqlDialect& dialect = m_db.dialect();
    Statement s;
    s.sql = QStringLiteral("SELECT * FROM ") + m_d.table
        + QStringLiteral(" b LEFT JOIN DicOperator ON DicOperator.OperatorName = b.") + m_d.makerColumn()
        + QStringLiteral(" WHERE 1=1");
    for (const QString& column : m_d.searchCriteria) {
        const QString text = m_criteria.value(column).trimmed();
        if (text.isEmpty())
            continue;
        s.sql += QStringLiteral(" AND ") + dialect.likeCondition(QStringLiteral("b.") + column);
        s.values << SqlDialect::containsPattern(text);
    }
    const QString date = QStringLiteral("b.") + m_d.dateColumn();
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
    if (denied(m_d.allRecordsCode, false)) {
        if (denied(m_d.deptRecordsCode, false)) {
            s.sql += QStringLiteral(" AND b.") + m_d.makerColumn() + QStringLiteral(" = ?");
            s.values << m_session.CurOperatorName;
        } else {
            s.sql += QStringLiteral(" AND DicOperator.OperatorDept = ?");
            s.values << m_session.CurOperatorDept;
        }
    }
    const Table* table = Schema::account().table(m_d.table);
    s.sql += QStringLiteral(" ORDER BY ") + date + QStringLiteral(" DESC");
    if (table && table->identity())
        s.sql += QStringLiteral(", b.") + table->identity()->name + QStringLiteral(" DESC");
    return s;
}

void SearchController::find()
{
    const Statement s = statement();
    m_results->setQuery(s.sql, s.values);
    m_results->setPacketRecords(RecordSet::kDefaultPacketRecords);
    m_results->open();
}

bool SearchController::printAllowed() const
{
    return !denied(m_d.searchPrintCode, false);
}

QString SearchController::viewCode(int row)
{
    if (!m_results->isOpen() || row < 0 || row >= m_results->recordCount())
        return {};
    if (denied(m_d.viewCode, true))
        return {};
    return m_results->value(row, m_d.codeColumn()).toString();
}

} // namespace lumeno::forms
