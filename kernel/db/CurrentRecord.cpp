#include "kernel/db/CurrentRecord.h"

#include "kernel/db/RecordSet.h"

namespace lumeno::db {

CurrentRecord::CurrentRecord(RecordSet& records, QObject* parent) : QObject(parent), m_records(records)
{
    // A new identity (a record just inserted) or a key changed by a save is the one looked
    // for after the next reset.
    connect(&m_records, &RecordSet::applied, this, &CurrentRecord::rememberKey);
    connect(&m_records, &QAbstractItemModel::modelAboutToBeReset, this, &CurrentRecord::rememberKey);
    connect(&m_records, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_wanted)
            return;
        // Among the rows read so far only: other views of the record set are still taking in the
        // reset. relocate() looks further.
        const int row = m_records.isOpen() ? m_records.rowOfKey(m_key, false) : -1;
        m_index = row >= 0 ? QPersistentModelIndex(m_records.index(row, 0)) : QPersistentModelIndex();
        noteRow();
    });
    connect(&m_records, &QAbstractItemModel::layoutChanged, this, &CurrentRecord::noteRow);
    connect(&m_records, &QAbstractItemModel::rowsRemoved, this, &CurrentRecord::noteRow);
    connect(&m_records, &QAbstractItemModel::rowsInserted, this, &CurrentRecord::noteRow);
}

void CurrentRecord::noteRow()
{
    const int now = row();
    if (now == m_lastRow)
        return;
    m_lastRow = now;
    Q_EMIT moved();
}

int CurrentRecord::row() const
{
    return m_index.isValid() ? m_index.row() : -1;
}

void CurrentRecord::setRow(int row)
{
    if (row < 0 || row >= m_records.recordCount()) {
        m_index = QPersistentModelIndex();
        m_key.clear();
        m_wanted = false;
        m_lastRow = -1;
        return;
    }
    m_index = QPersistentModelIndex(m_records.index(row, 0));
    m_wanted = true;
    m_lastRow = row;
    rememberKey();
}

bool CurrentRecord::relocate()
{
    if (!m_wanted)
        return false;
    if (!m_index.isValid() && m_records.isOpen()) {
        const int row = m_records.rowOfKey(m_key, true);
        if (row >= 0)
            m_index = QPersistentModelIndex(m_records.index(row, 0));
    }
    noteRow();
    return m_index.isValid();
}

void CurrentRecord::findAfterRefresh()
{
    const bool chosen = m_wanted;
    if (!relocate())
        setRow(!chosen && m_records.recordCount() > 0 ? 0 : -1);
}

void CurrentRecord::rememberKey()
{
    if (m_index.isValid())
        m_key = m_records.keyOf(m_index.row());
}

} // namespace lumeno::db
