/*
 * Binds the logged-in account set's database to this module and opens two record sets on it: every
 * company row in CompID order, and only the logged-in operator's own row. detach drops all three,
 * so attach can be called again at any time.
 */
#include "shell/model/DataModule.h"

namespace lumeno::shell {

void DataModule::attach(std::unique_ptr<db::Database> database, const Session& session)
{
    detach();
    m_db = std::move(database);
    m_company = std::make_unique<db::RecordSet>(*m_db);
    m_company->setQuery(QStringLiteral("SELECT * FROM DicComp ORDER BY CompID"));
    m_company->setPacketRecords(0);
    m_company->open();
    m_operator = std::make_unique<db::RecordSet>(*m_db);
    m_operator->setQuery(
        QStringLiteral("SELECT OperatorCode, OperatorName, OperatorRole, OperatorDept, OperatorTel, OperatorFax, "
                       "OperatorMail, OperatorIM, OperatorMP, OperatorRemark FROM DicOperator WHERE OperatorCode = ?"),
        {session.CurOperatorCode});
    m_operator->setPacketRecords(0);
    m_operator->open();
}

void DataModule::detach()
{
    // The record sets are built on a reference to the database, so they are dropped before it.
    m_company.reset();
    m_operator.reset();
    m_db.reset();
}

} // namespace lumeno::shell
