/*
 * Builds the SQL behind the warning window and opens it into two read-only record sets: the queue
 * of warnings due today and the search results. Each statement is a Statement, whose SQL text and
 * bound values grow together so that every '?' meets its value in order. kFrom's two placeholders
 * come first, so both queueStatement and search push kFlag and the operator type before anything
 * else. appendVisibility then adds the operator's contract limit to either statement, and dueCount
 * counts the queue's rows with the queue's own statement.
 */
#include "contracts/model/WarningBoard.h"

#include "kernel/db/Database.h"
#include "kernel/db/SqlDialect.h"
#include "kernel/db/TextSearch.h"

namespace lumeno::contracts {

using namespace lumeno::db;

namespace {

// Bound to TQuo.QuoFlag in kFrom, so only quote rows carrying this flag join a warning.
const QString kFlag = QStringLiteral("合同");
const QString kAllCode = QStringLiteral("Y02Y02A4B05"); // silent: every operator's contracts
const QString kDeptCode = QStringLiteral("Y02Y02A4B04"); // silent: his department's contracts

// The warning with its contract's title and partner, and the maker's operator row (its type
// kept to operators: a role may carry an operator's name).
const QString kFrom = QStringLiteral(" FROM TPactWarning"
                                     " JOIN TQuo ON TQuo.QuoACode = TPactWarning.QuoACode AND TQuo.QuoFlag = ?"
                                     " LEFT JOIN TClient ON TClient.ClientCode = TQuo.BillClientCode"
                                     " LEFT JOIN DicOperator ON DicOperator.OperatorName = TQuo.QuoMaker"
                                     " AND DicOperator.OperatorType = ?");
const QString kColumns = QStringLiteral("TPactWarning.*, TQuo.QuoTitle, TClient.ClientName");

} // namespace

WarningBoard::WarningBoard(Database& db, Session& session, AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_session(session)
    , m_noAuthority(std::move(noAuthority))
    , m_queue(std::make_unique<RecordSet>(db))
    , m_found(std::make_unique<RecordSet>(db))
{
    m_queue->setReadOnly(true);
    m_found->setReadOnly(true);
}

WarningBoard::~WarningBoard() = default;

QStringList WarningBoard::textColumns()
{
    return {QStringLiteral("PwACode"), QStringLiteral("QuoACode"), QStringLiteral("PwType"), QStringLiteral("PwTitle"),
        QStringLiteral("PwDept"), QStringLiteral("PwDeptMen"), QStringLiteral("PwProcess"), QStringLiteral("PwMaker"),
        QStringLiteral("PwUpDateMen"), QStringLiteral("PwContent")};
}

void WarningBoard::appendVisibility(Statement& s) const
{
    // Asked silently (not logged); with no check given, nothing is denied and every contract is
    // visible.
    auto denied = [this](const QString& code) { return m_noAuthority && m_noAuthority(code, false); };
    if (!denied(kAllCode))
        return;
    // Without a department there is no one to share with: his own contracts.
    if (denied(kDeptCode) || m_session.CurOperatorDept.isEmpty()) {
        s.sql += QStringLiteral(" AND TQuo.QuoMaker = ?");
        s.values << m_session.CurOperatorName;
    } else {
        s.sql += QStringLiteral(" AND DicOperator.OperatorDept = ?");
        s.values << m_session.CurOperatorDept;
    }
}

WarningBoard::Statement WarningBoard::queueStatement(const QString& select) const
{
    // A session without a valid business date uses today's date.
    const QDate day = m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate();
    Statement s;
    s.sql = select + kFrom
        + QStringLiteral(" WHERE (TPactWarning.PwFinish IS NULL OR TPactWarning.PwFinish = ?)"
                         " AND (TPactWarning.PwBDate IS NULL OR TPactWarning.PwBDate <= ?)"
                         " AND (TPactWarning.PwEDate IS NULL OR TPactWarning.PwEDate >= ?)"
                         " AND (TPactWarning.PwOverAll = ? OR TPactWarning.PwDeptMen = ?");
    // The values follow the placeholders in order: the two in kFrom, then PwFinish = false, the
    // two date bounds (both the same day), PwOverAll = true and PwDeptMen = the operator's name.
    s.values << kFlag << QStringLiteral("操作员") << false << day << day << true << m_session.CurOperatorName;
    // an empty department names no one
    if (!m_session.CurOperatorDept.isEmpty()) {
        s.sql += QStringLiteral(" OR TPactWarning.PwDept = ?");
        s.values << m_session.CurOperatorDept;
    }
    // Closes the OR group opened with PwOverAll, so the visibility condition appended next limits
    // every alternative.
    s.sql += u')';
    appendVisibility(s);
    return s;
}

void WarningBoard::openQueue()
{
    // The same statement dueCount uses, so the count and the rows listed here agree.
    Statement s = queueStatement(QStringLiteral("SELECT ") + kColumns);
    s.sql += QStringLiteral(" ORDER BY TPactWarning.PwEDate, TPactWarning.PwID");
    // Closed first so the new query and values take effect on the next open.
    m_queue->close();
    m_queue->setQuery(s.sql, s.values);
    m_queue->setPacketRecords(0);
    m_queue->open();
}

int WarningBoard::dueCount()
{
    // No ORDER BY: a count does not need one.
    const Statement s = queueStatement(QStringLiteral("SELECT count(*)"));
    return m_db.scalar(s.sql, s.values).toInt();
}

void WarningBoard::search(const WarningCriteria& criteria)
{
    Statement s;
    // "1 = 1" lets each optional condition start with AND.
    s.sql = QStringLiteral("SELECT ") + kColumns + kFrom + QStringLiteral(" WHERE 1 = 1");
    s.values << kFlag << QStringLiteral("操作员");
    // columns from this fixed list only; the typed text is a bound value
    for (const QString& column : textColumns()) {
        const QString text = criteria.text.value(column).trimmed();
        if (text.isEmpty())
            continue;
        const TextCondition c
            = TextSearch::contains(m_db, QStringLiteral("TPactWarning"), QStringLiteral("TPactWarning"), column, text);
        s.sql += QStringLiteral(" AND ") + c.sql;
        // Each condition brings its own values, appended right after its SQL so the placeholders
        // stay in step.
        s.values << c.values;
    }
    // validFrom and validTo select warnings whose validity overlaps the range: a warning valid 3-1
    // to 3-31, searched with 3-15 to 4-15, passes since 3-31 >= 3-15 and 3-1 <= 4-15; a NULL end
    // counts as open.
    if (criteria.validFrom.isValid()) {
        s.sql += QStringLiteral(" AND (TPactWarning.PwEDate IS NULL OR TPactWarning.PwEDate >= ?)");
        s.values << criteria.validFrom;
    }
    if (criteria.validTo.isValid()) {
        s.sql += QStringLiteral(" AND (TPactWarning.PwBDate IS NULL OR TPactWarning.PwBDate <= ?)");
        s.values << criteria.validTo;
    }
    // The column is always one of the two literals passed below, never typed text.
    auto range = [&s](const char* column, const QDate& from, const QDate& to) {
        if (from.isValid()) {
            s.sql += QStringLiteral(" AND TPactWarning.") + QLatin1String(column) + QStringLiteral(" >= ?");
            s.values << from;
        }
        if (to.isValid()) {
            s.sql += QStringLiteral(" AND TPactWarning.") + QLatin1String(column) + QStringLiteral(" <= ?");
            s.values << to;
        }
    };
    range("PwDate", criteria.madeFrom, criteria.madeTo);
    range("PwUpDate", criteria.modifiedFrom, criteria.modifiedTo);
    if (criteria.overAll) {
        // Asking for false also matches NULL, so an unset flag counts as not global; the same
        // holds for PwFinish below.
        s.sql += *criteria.overAll ? QStringLiteral(" AND TPactWarning.PwOverAll = ?")
                                   : QStringLiteral(" AND (TPactWarning.PwOverAll IS NULL OR TPactWarning.PwOverAll = ?)");
        s.values << *criteria.overAll;
    }
    if (criteria.finished) {
        s.sql += *criteria.finished ? QStringLiteral(" AND TPactWarning.PwFinish = ?")
                                    : QStringLiteral(" AND (TPactWarning.PwFinish IS NULL OR TPactWarning.PwFinish = ?)");
        s.values << *criteria.finished;
    }
    appendVisibility(s);
    // Highest PwID first.
    s.sql += QStringLiteral(" ORDER BY TPactWarning.PwID DESC");
    m_found->close();
    m_found->setQuery(s.sql, s.values);
    m_found->setPacketRecords(RecordSet::kDefaultPacketRecords);
    m_found->open();
}

} // namespace lumeno::contracts
