#pragma once
// What every register's search form does, without a screen: the criteria, the last 30 days by
// default, the statement with the visibility rule, the result list, and the record to view.

#include "kernel/forms/RegisterController.h"

namespace lumeno::forms {

class SearchController : public QObject {
    Q_OBJECT
public:
    SearchController(const RegisterDescriptor& descriptor, db::Database& db, Session& session,
        RegisterController::AuthorityCheck noAuthority, QObject* parent = nullptr);
    ~SearchController() override;

    const RegisterDescriptor& descriptor() const { return m_d; }
    db::RecordSet& results() { return *m_results; }

    void setCriterion(const QString& column, const QString& text);
    QString criterion(const QString& column) const { return m_criteria.value(column); }
    // FormShow: "日期始于：" 30 days back, "日期止于：" now.
    void resetDates(const QDateTime& now = QDateTime::currentDateTime());
    void setDateFrom(const QDate& date) { m_from = date; }
    void setDateTo(const QDate& date) { m_to = date; }
    QDate dateFrom() const { return m_from; }
    QDate dateTo() const { return m_to; }

    struct Statement {
        QString sql;
        QVariantList values;
    };
    Statement statement() const;
    void find(); // "查询 &F"

    bool printAllowed() const;
    // "显示 &V": the code of the result row to show in the register, after the logged view
    // check; empty when there is nothing to show or the check refused.
    QString viewCode(int row);

private:
    bool denied(const QString& code, bool logged) const;

    RegisterDescriptor m_d;
    db::Database& m_db;
    Session& m_session;
    RegisterController::AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_results;
    QHash<QString, QString> m_criteria;
    QDate m_from;
    QDate m_to;
};

} // namespace lumeno::forms
