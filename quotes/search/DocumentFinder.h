#pragma once
// Finding quotes or contracts, without a screen: the search page's result (one row per
// document line, with its goods and the maker's operator row) and the locate dialog's (one row
// per document), from typed criteria and a date range, under the operator's visibility. Every
// typed value reaches the statement as a bound value.

#include "kernel/forms/RegisterController.h"
#include "quotes/search/DocumentSearchIds.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <memory>

namespace lumeno::config {
struct PartnerLookup;
}

namespace lumeno::quotes {

// What both finders share: the criteria by column, the dates, the result and its count.
class DocumentFinder : public QObject {
    Q_OBJECT
public:
    using AuthorityCheck = forms::RegisterController::AuthorityCheck;

    ~DocumentFinder() override;

    const DocumentSearchIds& ids() const { return m_ids; }
    db::RecordSet& results() { return *m_results; }

    // Criteria this finder does not take are ignored.
    void setCriterion(const QString& column, const QString& text);
    QString criterion(const QString& column) const { return m_criteria.value(column); }
    QStringList criterionColumns() const { return m_columns; }
    // On show: "日期始于：" 30 days back, "日期止于：" today. An empty (invalid) date is no
    // condition on that side.
    void resetDates(const QDateTime& now = QDateTime::currentDateTime());
    void setDateFrom(const QDate& date) { m_from = date; }
    void setDateTo(const QDate& date) { m_to = date; }
    QDate dateFrom() const { return m_from; }
    QDate dateTo() const { return m_to; }

    struct Statement {
        QString sql;
        QVariantList values;
    };
    virtual Statement statement() const = 0;

    // Runs the statement; throws DbError. The result's first packet is read; the count is of
    // every matching row.
    void find();
    int matchCount() const { return m_count; } // -1 before the first find
    // The status panel: "记录总数：" until the first find, then "符合条件的记录数为：" + count.
    QString statusText() const;

    // The document code of a result row; empty when the result is not open or has no such row.
    QString codeAt(int row) const;

protected:
    DocumentFinder(const DocumentSearchIds& ids, const QStringList& columns, db::Database& db, Session& session,
        AuthorityCheck noAuthority, QObject* parent);
    bool denied(const QString& code, bool logged) const;
    // " AND <column> LIKE ?" for each criterion in statement order, then the date range.
    void appendCriteria(Statement& s) const;

    DocumentSearchIds m_ids;
    QStringList m_columns;
    db::Database& m_db;
    Session& m_session;
    AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_results;

private:
    QHash<QString, QString> m_criteria;
    QDate m_from;
    QDate m_to;
    int m_count = -1;
};

// The search page: criteria over header, lines and goods; every operator's documents, those
// of the operator's department, or his own, as his rights say.
class DocumentSearch : public DocumentFinder {
    Q_OBJECT
public:
    DocumentSearch(
        const DocumentSearchIds& ids, db::Database& db, Session& session, AuthorityCheck noAuthority, QObject* parent = nullptr);

    Statement statement() const override;

    bool printAllowed() const; // silent
    // "显示 &V": after the logged check, the code of the row's document; empty when refused or
    // there is nothing to show.
    QString viewCode(int row);
    // "导出 &E": the logged check; false when refused.
    bool exportAllowed();
};

// The editor's locate dialog: criteria over the headers, under the same visibility as the
// editor's list (every operator's documents with the list right, else the operator's own).
class DocumentLocate : public DocumentFinder {
    Q_OBJECT
public:
    DocumentLocate(
        const DocumentSearchIds& ids, db::Database& db, Session& session, AuthorityCheck noAuthority, QObject* parent = nullptr);

    Statement statement() const override;

    // The partner names containing the typed text, clients and suppliers alike.
    config::PartnerLookup clientNames(const QString& text) const;
    // "确定 &O": the code of the chosen row; empty (nothing happens) on an empty result.
    QString chosenCode(int row) const { return codeAt(row); }
};

} // namespace lumeno::quotes
