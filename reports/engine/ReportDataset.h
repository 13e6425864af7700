#pragma once
// The data a report reads: named datasets that forms publish (a record set's rows as they
// currently stand, filtered and sorted as the form shows them), or rows built in code.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace lumeno::db {
class RecordSet;
}

namespace lumeno::reports {

class ReportDataset {
public:
    virtual ~ReportDataset() = default;
    virtual QStringList fieldNames() const = 0;
    // Every row the source holds; a source that loads in packets loads the rest first.
    virtual int rowCount() = 0;
    virtual QVariant value(int row, int field) const = 0;
    // Case-insensitive; -1 when absent.
    virtual int fieldIndex(const QString& name) const;
};

// A record set as the form holds it; the record set must outlive the dataset.
class RecordSetDataset : public ReportDataset {
public:
    explicit RecordSetDataset(db::RecordSet& recordSet, std::function<void()> prepare = {})
        : m_rs(recordSet)
        , m_prepare(std::move(prepare))
    {
    }
    QStringList fieldNames() const override;
    int rowCount() override;
    QVariant value(int row, int field) const override;
    int fieldIndex(const QString& name) const override;

private:
    db::RecordSet& m_rs;
    std::function<void()> m_prepare; // brings the rows up to date before they are counted
};

// The one record a form shows, out of its record set: a report that prints "the current
// record" (a cheque, a quote, a card) reads it under the name of the form's list. No rows
// when the form shows no record.
class CurrentRowDataset : public ReportDataset {
public:
    CurrentRowDataset(db::RecordSet& recordSet, std::function<int()> currentRow)
        : m_rs(recordSet)
        , m_current(std::move(currentRow))
    {
    }
    QStringList fieldNames() const override;
    int rowCount() override;
    QVariant value(int row, int field) const override;
    int fieldIndex(const QString& name) const override;

private:
    int currentRow() const;

    db::RecordSet& m_rs;
    std::function<int()> m_current;
};

class MemoryDataset : public ReportDataset {
public:
    MemoryDataset() = default;
    MemoryDataset(QStringList fields, QList<QVariantList> rows) : m_fields(std::move(fields)), m_rows(std::move(rows)) { }
    void addRow(const QVariantList& row) { m_rows << row; }
    QStringList fieldNames() const override { return m_fields; }
    int rowCount() override { return int(m_rows.size()); }
    QVariant value(int row, int field) const override { return m_rows.value(row).value(field); }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

} // namespace lumeno::reports
