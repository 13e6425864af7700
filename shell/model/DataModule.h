#pragma once
// What every form shares after login: the account set's database and the record sets that
// reports print the company and the logged-in operator from ("企业资料", "操作员资料").

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/session/Session.h"

#include <memory>

namespace lumeno::shell {

class DataModule {
public:
    static constexpr const char* kCompanyDataset = "企业资料";
    static constexpr const char* kOperatorDataset = "操作员资料";

    // Takes the database opened at login and opens the company and operator record sets.
    void attach(std::unique_ptr<db::Database> database, const Session& session);
    void detach();

    db::Database* database() const { return m_db.get(); }
    db::RecordSet* company() const { return m_company.get(); }
    db::RecordSet* operatorRecord() const { return m_operator.get(); }

private:
    std::unique_ptr<db::RecordSet> m_company;
    std::unique_ptr<db::RecordSet> m_operator;
    std::unique_ptr<db::Database> m_db;
};

} // namespace lumeno::shell
