#pragma once
// The local filters of a grid: the filter row (per column, a value chosen from the column's
// distinct values or a typed text) and the search box (a text any shown column may contain).
// Both narrow the rows of the record set in memory; the statement is not run again.

#include <QHash>
#include <QObject>
#include <QStringList>

namespace lumeno::grid {

class GridModel;

class GridFilter : public QObject {
    Q_OBJECT
public:
    struct ColumnFilter {
        enum Mode { Equal, Contains };
        Mode mode = Equal;
        QString text; // compared with the text the cell shows
    };

    explicit GridFilter(GridModel* model, QObject* parent = nullptr);

    void setColumnFilter(int column, const ColumnFilter& filter);
    void clearColumnFilter(int column);
    bool hasColumnFilter(int column) const { return m_columns.contains(column); }
    ColumnFilter columnFilter(int column) const { return m_columns.value(column); }
    void setSearchText(const QString& text);
    QString searchText() const { return m_search; }
    void clear();
    bool isActive() const { return !m_columns.isEmpty() || !m_search.isEmpty(); }

    // The distinct texts the column shows in the rows fetched so far, ordered as a user
    // expects (numbers by value, dates by date, text by the locale), at most `limit` of them.
    // While the column has a filter of its own, the list it had before stays.
    QStringList distinctValues(int column, int limit = 2000);

    // Whether a record (the record set's values) passes; what the record set asks.
    bool accepts(const QVector<QVariant>& values) const;

Q_SIGNALS:
    void changed();

private:
    void apply();

    GridModel* m_model;
    QHash<int, ColumnFilter> m_columns;
    QString m_search;
    QHash<int, QStringList> m_lists;
};

} // namespace lumeno::grid
