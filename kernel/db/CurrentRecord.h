#pragma once
// The record a form shows, held by its identity rather than by a row number: it stays with
// the record while the rows are sorted, filtered, fetched in packets and saved, and after the
// rows are read again it is found by its key. When the record is no longer among the rows
// shown, there is no current record (row() is -1): a command never falls to a neighbour.

#include <QObject>
#include <QPersistentModelIndex>
#include <QVariantList>

namespace lumeno::db {

class RecordSet;

class CurrentRecord : public QObject {
    Q_OBJECT
public:
    explicit CurrentRecord(RecordSet& records, QObject* parent = nullptr);

    // The record's row among the rows shown; -1 when there is none.
    int row() const;
    bool isValid() const { return row() >= 0; }
    // Makes the record at `row` current (-1, or a row out of range: none).
    void setRow(int row);
    void clear() { setRow(-1); }
    // After the rows were read again: looks for the record by its key further than the rows
    // read so far (fetching packets); false when it is not among the rows shown. Throws
    // DbError when a packet cannot be read.
    bool relocate();
    // After a refresh: the record chosen where it now is; gone (deleted meanwhile), none, so
    // that the user chooses again rather than meets a neighbour in its place; with none
    // chosen, the first. Throws DbError when a packet cannot be read.
    void findAfterRefresh();
    // The key of the current record as last seen (kept while the record is away).
    QVariantList key() const { return m_key; }

Q_SIGNALS:
    // The record's row changed without setRow: it moved (a sort), left the rows shown (a
    // filter, a delete) or was found again by its key after the rows were read again.
    void moved();

private:
    void rememberKey();
    void noteRow();

    RecordSet& m_records;
    QPersistentModelIndex m_index;
    QVariantList m_key;
    bool m_wanted = false; // a record was chosen: after a reset it is looked for by key
    int m_lastRow = -1;
};

} // namespace lumeno::db
