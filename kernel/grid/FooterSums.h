#pragma once
// The sums of a grid's footer row: kept up to date row by row as packets arrive and cells
// change (never by reading rows the record set has not fetched), or, while rows remain to be
// fetched, asked of the database for the whole statement in one aggregate query.

#include "kernel/db/RecordSet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::grid {

class GridModel;

class FooterSums : public QObject {
    Q_OBJECT
public:
    explicit FooterSums(GridModel* model, QObject* parent = nullptr);

    // The statement (and its bound values) whose rows the record set holds: while the record
    // set has not fetched all of them, and no local filter narrows them, the footer shows the
    // database's sums for the whole statement. They are read when the record set opens and
    // after it applies its changes. Without a statement the footer sums the fetched rows.
    void setStatement(db::Database* db, const QString& sql, const QVariantList& params = {});
    void clearStatement();
    bool usesDatabase() const;

    bool hasSum(int column) const;
    double sum(int column) const;
    // The sum in the column's footer format; empty for a column without a sum.
    QString sumText(int column) const;

    // Reads the database's sums again (normally done on open and apply).
    void refreshFromDatabase();

Q_SIGNALS:
    void changed();

private:
    struct Track {
        int column = -1;
        int field = -1;
        QVector<double> values; // per row of the model, in its order
        long double total = 0;
    };

    void attach();
    void rebuild();
    void onInserted(int first, int last);
    void onAboutToRemove(int first, int last);
    void onDataChanged(int first, int last);
    double valueOf(int row, int field) const;
    const Track* trackOf(int column) const;

    GridModel* m_model;
    QPointer<db::RecordSet> m_rs;
    QList<QMetaObject::Connection> m_rsConnections;
    QList<Track> m_tracks;

    db::Database* m_db = nullptr;
    QString m_sql;
    QVariantList m_params;
    QHash<int, double> m_dbSums; // by column
    bool m_dbValid = false;
    bool m_pending = false; // the record set holds unapplied changes (checked as rows change)
    void notePending();
    void notePendingIn(int first, int last);
};

} // namespace lumeno::grid
