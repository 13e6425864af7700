#pragma once
// What every register's search form does, without a screen: the criteria, the last 30 days by
// default, the statement with the visibility rule, the result list, and the record to view.

#include "kernel/forms/RegisterController.h"

#include <optional>

namespace lumeno::forms {

// A number typed into a criterion: spaces and thousands separators tolerated, "." or "," as
// the decimal separator ("1,234.50", "1 234,5", "1.234,50", "1234.5"); a comma followed by
// exactly three digits groups thousands. Nothing when the text is not such a number.
std::optional<double> parseTypedNumber(const QString& text);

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
    // FormShow: the first date range 30 days back to now (where it says so), the others empty.
    void resetDates(const QDateTime& now = QDateTime::currentDateTime());
    // The first date range (the register's date unless the descriptor names others).
    void setDateFrom(const QDate& date) { setDateRange(0, date, dateTo(0)); }
    void setDateTo(const QDate& date) { setDateRange(0, dateFrom(0), date); }
    QDate dateFrom(int range = 0) const { return m_dates.value(range).first; }
    QDate dateTo(int range = 0) const { return m_dates.value(range).second; }
    // An invalid date: no condition on that side.
    void setDateRange(int range, const QDate& from, const QDate& to);

    struct Statement {
        QString sql;
        QVariantList values;
    };
    // Why the criteria cannot be searched (a number criterion that is not a number); empty
    // when they can.
    QString refusal() const;
    Statement statement() const; // the criteria must not be refused
    // "查询 &F": false (and nothing searched) when the criteria are refused.
    bool find();

    // The partner criterion `column` was typed: one client or supplier whose name contains it
    // puts its name, bank and account into the criteria, otherwise the bank and account are
    // emptied. The criteria changed; none for a column that is no partner criterion.
    QStringList lookUpPartner(const QString& column);

    // A command of the register's own over the criteria (the dispatch search's exchange); the
    // criteria it changed.
    QStringList runOwnAction(const QString& name);

    // The lines of the result row `row` (searchShowsLines); empty for none.
    db::RecordSet& lines() { return *m_lines; }
    void readLines(int row);
    // The lines of every record the last search found (a print over the whole result reads
    // them when it prints); empty before a search.
    db::RecordSet& foundLines() { return *m_foundLines; }
    void readFoundLines();
    // "删行 &I": the row leaves the result list; nothing is deleted in the database.
    bool removeRow(int row);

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
    std::unique_ptr<db::RecordSet> m_lines;
    std::unique_ptr<db::RecordSet> m_foundLines;
    std::optional<Statement> m_found; // the statement of the last search
    QHash<QString, QString> m_criteria;
    QList<QPair<QDate, QDate>> m_dates; // one per date range of the descriptor
};

} // namespace lumeno::forms
