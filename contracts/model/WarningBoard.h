#pragma once
// The warning window without a screen: the queue of warnings due for the operator on the
// business date (unfinished, valid that day, global or naming his department or him, on the
// contracts he may see) and the search over every warning column, under the same visibility.

#include "kernel/db/RecordSet.h"
#include "kernel/session/Session.h"

#include <QDate>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace lumeno::contracts {

struct WarningCriteria {
    // like-criteria by column: PwACode, QuoACode, PwType, PwTitle, PwDept, PwDeptMen,
    // PwProcess, PwMaker, PwUpDateMen, PwContent (other names are ignored)
    QHash<QString, QString> text;
    QDate validFrom, validTo; // warnings whose validity overlaps this range (either side open)
    QDate madeFrom, madeTo; // PwDate
    QDate modifiedFrom, modifiedTo; // PwUpDate
    std::optional<bool> overAll; // unset: either
    std::optional<bool> finished;
};

class WarningBoard : public QObject {
    Q_OBJECT
public:
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    WarningBoard(db::Database& db, Session& session, AuthorityCheck noAuthority, QObject* parent = nullptr);
    ~WarningBoard() override;

    // "队列": read again for the session's operator and business date; throws DbError.
    db::RecordSet& queue() { return *m_queue; }
    void openQueue();
    // How many warnings the queue would list (the main window's line at login); throws DbError.
    int dueCount();

    // "查询"; throws DbError.
    db::RecordSet& found() { return *m_found; }
    void search(const WarningCriteria& criteria);

    static QStringList textColumns();

private:
    struct Statement {
        QString sql;
        QVariantList values;
    };
    Statement queueStatement(const QString& select) const;
    // the contracts the operator may see: every operator's, his department's, or his own
    void appendVisibility(Statement& s) const;

    db::Database& m_db;
    Session& m_session;
    AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_queue;
    std::unique_ptr<db::RecordSet> m_found;
};

} // namespace lumeno::contracts
